#pragma once

#include "UserMessages.h"

// Messages that go where they usually go, unless something redirects them for a while: a bulk run
// takes the messages of the pop-up page it drives into its own list so that no box stops it.
class RoutedMessages : public UserMessages
{
public:
    explicit RoutedMessages(UserMessages& usual) : m_usual(usual) {}

    // Null sends the messages their usual way again.
    void routeTo(UserMessages* target) { m_target = target; }

    void showMessage(const QString& text) override { current().showMessage(text); }
    bool askYesNo(const QString& text) override { return current().askYesNo(text); }

private:
    UserMessages& current() { return m_target ? *m_target : m_usual; }

    UserMessages& m_usual;
    UserMessages* m_target = nullptr;
};
