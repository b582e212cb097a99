#pragma once

#include "RemoteCommandTarget.h"
#include "RemoteCommands.h"

class UserMessages;

// The command step: carries out the commands of a service answer on the window thread. A command
// whose number does not convert stops where it is, silently; the next command still runs.
class RemoteCommandRunner
{
public:
    // An update needs a program folder this user can write; otherwise the system's package manager
    // updates the program and the offer only says so.
    RemoteCommandRunner(RemoteCommandTarget& target, UserMessages& messages, bool programFolderWritable = true)
        : m_target(target), m_messages(messages), m_programFolderWritable(programFolderWritable)
    {
    }

    // Runs the commands of a trimmed, non-empty answer.
    void run(const QString& response);
    // Runs one command; false when the process was ended and nothing more may run.
    bool runCommand(const RemoteCommand& command);

    // Parameter text of the "-update" run mode: list file, installation folder (with its trailing
    // separator) and executable name, each Base64 encoded, with every line break removed.
    static QString updateParameters(const QString& listFile, const QString& appFolder, const QString& exeName);

private:
    bool Terminate(const QString& value);
    bool Update(const QString& value);
    void BannerMiddle(const QString& value);
    void BannerAround(AdvertSlot slot, const QString& value);
    void BannerOturumKurtar(const QString& value);
    void Resize(const QString& value);
    void PosFix(const QString& value);

    RemoteCommandTarget& m_target;
    UserMessages& m_messages;
    bool m_programFolderWritable;
};
