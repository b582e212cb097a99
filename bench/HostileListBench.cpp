// Reads list texts built to be costly against plain generated lists of the same size: archive lines
// that open with "»" and end in LF only, a script table that names identifiers of many lengths, and
// names and offices made of character references and their beginnings.
// Each case runs the reading a load does after its page walk (markup index, row identifiers, rows)
// and prints its time and peak memory as ratios to the plain list's (aim: within 2x of the plain
// list's time, memory within 2x of the text's size).

#include "DeclarationRows.h"
#include "ListMarkup.h"
#include "ListPageGenerator.h"
#include "PeakMemory.h"
#include "ProcessorTime.h"
#include "RowIds.h"

#include <QString>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The reading of one accumulated text, as the load does it.
void readList(ListPageKind kind, const QString& text)
{
    const ListMarkup markup(kind, text);
    const QStringList ids = CollectRowIds(kind, text, markup);
    BuildDeclarationRows(kind, text, ids, markup);
}

// A generated list of at least `chars` characters, accumulated as the page walk stores it.
QString plainListOfSize(bool archive, qsizetype chars)
{
    ListPageOptions options;
    options.archive = archive;
    options.pageSize = 25;
    options.rows = 100;
    const auto accumulate = [&] {
        QString text;
        for (const QString& page : GenerateListPages(options))
            text += u'\r' + page;
        return text;
    };
    const qsizetype perRow = accumulate().size() / options.rows + 1;
    options.rows = int(chars / perRow) + 1;
    return accumulate();
}

// 100,000 archive lines of the page's own that open with "»"; approved ones show the approved status
// and each gives a row identifier, the others are only looked at.
QString archiveMarkLines(const QString& lineEnd, bool approved)
{
    QString text;
    for (int i = 0; i < 100000; ++i) {
        text += u'»' + QString::number(100000 + i);
        text += approved ? u"><I src=\"a\"> Onaylandı </TD>"_s : u" --------------"_s;
        text += lineEnd;
    }
    return text;
}

// 200,000 row markers and a script table naming identifiers of 400 lengths that no row has.
QString manyKeyLengths()
{
    QString text;
    for (int length = 1; length <= 400; ++length)
        text += u"beyannameTipleri['"_s + QString(length, u'x') + u"']\r\n"_s;
    for (int i = 0; i < 200000; ++i)
        text += u"<TR id=row"_s + QString::number(i) + u'>';
    return text;
}

// 20,000 approved rows whose name and office are runs of references, whole and cut off, each decoded.
QString referenceValues()
{
    const QString value = u"&#1&quot&amp;&#x15F;&abcdefgh&&nbsp;"_s.repeated(8);
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += u"beyannameTipleri['"_s + QString::number(100000 + i) + u"']\r\n"_s;
    for (int i = 0; i < 20000; ++i) {
        const QString id = QString::number(100000 + i);
        text += u"<TR id=row"_s + id + u" class=satir><TD>KDV1</TD><TD title=\""_s + value +
                u"\">x</TD><TD align=left>1234567890</TD><TD align=left>"_s + value +
                u"</TD><TD align=center>01/2026-01/2026</TD><TD id=durum"_s + id +
                u"><IMG src=\"a\">&nbsp;Onaylandı</TD></TR>\n"_s;
    }
    return text;
}

void report(const char* name, ListPageKind kind, const QString& text, bool archivePlain)
{
    const QString plain = plainListOfSize(archivePlain, text.size());
    const ListPageKind plainKind = archivePlain ? ListPageKind::ArchiveList : ListPageKind::DeclarationList;
    const double time = bestOf(3, [&] { readList(kind, text); });
    const double plainTime = bestOf(3, [&] { readList(plainKind, plain); });
    const qint64 peak = PeakMemoryBytes([&] { readList(kind, text); });
    const qint64 textBytes = text.size() * qint64(sizeof(QChar));
    std::printf("%-34s %9lld %9.1f %9.1f %7.2f %10.1f %7.2f\n", name, static_cast<long long>(text.size()), time,
                plainTime, time / plainTime, peak / 1048576.0, double(peak) / double(textBytes));
}

} // namespace

int main()
{
    std::printf("Times are processor time of the thread, best of 3; plain: a generated list of the same size.\n"
                "peak: growth of resident memory while reading; mem ratio: peak / text size in bytes.\n\n");
    std::printf("%-34s %9s %9s %9s %7s %10s %7s\n", "case", "chars", "ms", "plain ms", "ratio", "peak MiB", "mem");
    report("archive, » lines ending in LF", ListPageKind::ArchiveList, archiveMarkLines(u"\n"_s, false), true);
    report("archive, » lines ending in CR LF", ListPageKind::ArchiveList, archiveMarkLines(u"\r\n"_s, false), true);
    report("archive, approved » lines, LF", ListPageKind::ArchiveList, archiveMarkLines(u"\n"_s, true), true);
    report("list, 400 identifier lengths", ListPageKind::DeclarationList, manyKeyLengths(), false);
    report("list, values of references", ListPageKind::DeclarationList, referenceValues(), false);
    return 0;
}
