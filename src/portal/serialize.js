// The page's markup in the serialised form the list markers are written against: upper-case tag
// names, lower-case attribute names in document order, a value bare only when it is non-empty and
// made of ASCII letters, digits, "-", "_" and "." (double-quoted otherwise), text with "&", "<", ">"
// and the no-break space escaped, script and style text raw, comments kept, no end tag for void
// elements.
(function () {
    "use strict";
    var VOID = { AREA: 1, BASE: 1, BASEFONT: 1, BGSOUND: 1, BR: 1, COL: 1, EMBED: 1, FRAME: 1, HR: 1, IMG: 1,
                 INPUT: 1, KEYGEN: 1, LINK: 1, META: 1, PARAM: 1, SOURCE: 1, TRACK: 1, WBR: 1 };
    var RAW = { SCRIPT: 1, STYLE: 1, XMP: 1, IFRAME: 1, NOEMBED: 1, NOFRAMES: 1, NOSCRIPT: 1, PLAINTEXT: 1 };
    var BARE = /^[A-Za-z0-9._-]+$/;

    function escapeText(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/\u00a0/g, "&nbsp;");
    }

    function attribute(attr) {
        var value = attr.value;
        return " " + attr.name.toLowerCase() + "=" + (BARE.test(value) ? value : "\"" + value.replace(/"/g, "&quot;") + "\"");
    }

    function serialiseNode(node, out, raw) {
        switch (node.nodeType) {
        case 1: serialiseElement(node, out); break;
        case 3: out.push(raw ? node.data : escapeText(node.data)); break;
        case 4: out.push(node.data); break;
        case 8: out.push("<!--" + node.data + "-->"); break;
        default: break;
        }
    }

    function serialiseElement(element, out) {
        var tag = element.tagName.toUpperCase();
        out.push("<" + tag);
        for (var i = 0; i < element.attributes.length; ++i)
            out.push(attribute(element.attributes[i]));
        out.push(">");
        if (VOID[tag] === 1)
            return;
        var children = tag === "TEMPLATE" && element.content ? element.content.childNodes : element.childNodes;
        var raw = RAW[tag] === 1;
        for (var j = 0; j < children.length; ++j)
            serialiseNode(children[j], out, raw);
        out.push("</" + tag + ">");
    }

    var root = document.documentElement;
    if (!root)
        return "";
    var out = [];
    serialiseElement(root, out);
    return out.join("");
})()
