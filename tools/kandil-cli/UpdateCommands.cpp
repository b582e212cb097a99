#include "UpdateCommands.h"

#include "AppError.h"
#include "CliOutput.h"
#include "UpdateSignature.h"

#include <QCommandLineParser>
#include <QFile>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

int fail(const QString& text)
{
    WriteText(stderr, QStringLiteral("kandil-cli update: ") + text + u'\n');
    return 2;
}

int keygen()
{
    // The pair is only printed and not saved here, so the caller has to keep the output.
    const UpdateSignature::KeyPair pair = UpdateSignature::generateKeyPair();
    std::printf("public=%s\nprivate=%s\n", pair.publicKey.toLatin1().constData(),
                pair.privateKey.toLatin1().constData());
    return 0;
}

int sign(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption key(u"key"_s, u"Private key (Base64)."_s, u"PRIVATE"_s);
    const QCommandLineOption dest(u"dest"_s, u"Destination relative to the installation folder."_s, u"RELATIVE"_s);
    parser.addOptions({key, dest});
    if (!parser.parse(QStringList{u"sign"_s} + arguments))
        return fail(parser.errorText());
    if (!parser.isSet(key) || !parser.isSet(dest) || parser.positionalArguments().size() != 1)
        return fail(u"usage: update sign --key PRIVATE --dest RELATIVE FILE"_s);

    // The same check the updater makes, so that nothing is signed that it would refuse.
    const QString root = u"/installation/"_s;
    QString reason;
    const std::optional<QString> relative =
        UpdateSignature::relativeDestination(root, root + parser.value(dest), &reason);
    if (!relative)
        return fail(reason);

    const QString file = parser.positionalArguments().constFirst();
    const QString signature = UpdateSignature::sign(parser.value(key), *relative, UpdateSignature::fileDigest(file));
    QFile out(file + u".sig"_s);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(signature.toLatin1() + '\n') < 0)
        return fail(u"\"%1\": %2"_s.arg(out.fileName(), out.errorString()));
    WriteText(stdout, file + QStringLiteral(".sig for ") + *relative + u'\n');
    return 0;
}

} // namespace

namespace UpdateCommands {

int run(const QStringList& arguments)
{
    try {
        // value(0) gives an empty text when there are no arguments, so a bare "update" matches
        // neither name and gets the usage text.
        if (arguments.value(0) == u"keygen"_s && arguments.size() == 1)
            return keygen();
        if (arguments.value(0) == u"sign"_s)
            return sign(arguments.mid(1));
    } catch (const AppError& error) {
        return fail(error.text());
    }
    return fail(u"usage: "_s + QLatin1String(synopsis));
}

} // namespace UpdateCommands
