// The text helpers on any text: Base64 of texts comes back unchanged, and the field, range and search
// helpers stay inside the text.

#include "ExLib.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = FuzzText(data, size);
    FUZZ_ASSERT(Base64DecodeText(Base64EncodeText(text)) == text, "Base64 round trip changes the text");
    // The raw input is seldom valid Base64 and has no expected result to compare: the call only
    // has to return without crashing.
    Base64DecodeText(text);

    const QString separator = text.left(1);
    for (int index = 0; index < 4; ++index)
        FUZZ_ASSERT(GetField(separator, text, index).size() <= text.size(), "field longer than the text");
    FUZZ_ASSERT(TrimBlanks(text).size() <= text.size(), "trimmed text grows");
    KeepLettersDigits(text, QStringLiteral("_"));
    ExtractLineValue(text, text.left(3));
    const int size16 = int(text.size());
    // The starts lie before, inside, at the end of and past the text: for nine UTF-16 units they
    // are -1, 0, 1, 4, 9 and 10, and the searches look for the two units at 3.
    for (const int start : {-1, 0, 1, size16 / 2, size16, size16 + 1}) {
        const int forward = FindForward(start, text, text.mid(size16 / 3, 2));
        FUZZ_ASSERT(forward >= 0 && forward <= size16, "found past the text");
        const int backward = FindBackward(start, text, text.mid(size16 / 3, 2));
        FUZZ_ASSERT(backward >= 0 && backward <= size16, "found past the text");
        FUZZ_ASSERT(FindCharFrom(start, text, u'<') <= size16, "character found past the text");
        // The range takes in both its ends, so start to start + 7 is eight units at most.
        FUZZ_ASSERT(CopyRange(text, start, start + 7).size() <= 8, "range longer than asked");
    }
    return 0;
}
