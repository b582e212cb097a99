/*
 * Turns the list load's calls on the ListLoaderUi interface into changes of the main window's
 * widgets, so the loader never handles a widget itself. The only state of its own is whether the
 * load button is owed the keyboard focus, which links the call that switches the button off to the
 * later one that switches it on.
 */
#pragma once

#include "ListLoaderUi.h"

class QAbstractButton;
class QLabel;
class QListWidget;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QWidget;

// The list load's controls on the main window.
class ListLoaderControls : public ListLoaderUi
{
public:
    // Borrowed pointers: the class deletes none of them and uses them without a null check, so
    // they must be set and outlive it.
    struct Widgets
    {
        QAbstractButton* loadButton = nullptr;   // Button_BeyannameTahakkukYukle
        QWidget* loadPanel = nullptr;            // Panel_WebBrowserPopup_AltKontroller
        QTimer* controllerTimer = nullptr;       // Timer_BeyannameController
        QWidget* popupBrowser = nullptr;         // WebBrowserPopup (its view)
        QTreeWidget* list = nullptr;             // ListView_BeyannameListesi
        QTabWidget* tabs = nullptr;              // the tabs holding the two sheets
        QWidget* listTab = nullptr;              // TabSheet_YuklemeIslemleri
        QWidget* popupTab = nullptr;             // TabSheet_WebBrowserPopup
        QLabel* loadStatus = nullptr;            // Label_BeyannameTahakkukYukleDurumu, beside the button
        QLabel* listCount = nullptr;             // Label_YuklemeIslemleriListeBilgisi, on the list's tab
        QListWidget* downloadMessages = nullptr; // ListBox_YuklemeIslemleriMesajlar
    };

    explicit ListLoaderControls(const Widgets& widgets) : m_w(widgets) {}

    void setLoadButtonEnabled(bool enabled) override;
    void setLoadPanelVisible(bool visible) override;
    void setControllerTimerActive(bool active) override;
    void setBrowserInputEnabled(bool enabled) override;
    void clearList() override;
    void appendRows(const QList<DeclarationRow>& rows) override;
    int rowCount() const override;
    void setListTabVisible(bool visible) override;
    void bringListTabToFront() override;
    void bringPopupTabToFront() override;
    void showLoadProgress(const QString& text) override;
    void showLoadCount(const QString& text) override;

private:
    Widgets m_w;
    // Stays set when the button is switched off twice in a row, since only switching it on clears
    // it.
    bool m_focusBackToButton = false;
};
