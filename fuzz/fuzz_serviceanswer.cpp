// The maker's service answer: its command lines, and an update list with the destination check. An
// accepted destination always names a file inside the installation folder.

#include "FuzzInput.h"
#include "RemoteCommands.h"
#include "UpdateRun.h"
#include "UpdateSignature.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString answer = FuzzText(data, size);
    for (const RemoteCommand& command : RemoteCommands::parse(answer)) {
        RemoteCommands::numberPair(command.value);
        RemoteCommands::wholeNumber(command.value);
    }

    const QString folder = QStringLiteral("/opt/kandil/");
    for (const QString& item : UpdateRun::DownloadList(answer)) {
        const QString destination =
            UpdateRun::expandDestination(RemoteCommands::field(item, 1), folder, QStringLiteral("Kandil"));
        const std::optional<QString> relative = UpdateSignature::relativeDestination(folder, destination);
        if (!relative)
            continue;
        FUZZ_ASSERT(!relative->isEmpty() && !relative->startsWith(u'/'), "relative destination is empty or absolute");
        for (const QString& part : relative->split(u'/'))
            FUZZ_ASSERT(!part.isEmpty() && part != u"." && part != u"..", "destination leaves the folder");
        FUZZ_ASSERT(!relative->contains(u'\\') && !relative->contains(u':'), "destination holds a separator");
    }
    return 0;
}
