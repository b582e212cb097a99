#pragma once

#include "DeclarationRow.h"

#include <QList>
#include <QString>

// The controls the list load switches and fills. The main window implements it over its widgets
// (ListLoaderControls); tests record the calls.
class ListLoaderUi
{
public:
    virtual ~ListLoaderUi() = default;

    virtual void setLoadButtonEnabled(bool enabled) = 0;    // Button_BeyannameTahakkukYukle
    virtual void setLoadPanelVisible(bool visible) = 0;     // Panel_WebBrowserPopup_AltKontroller
    virtual void setControllerTimerActive(bool active) = 0; // Timer_BeyannameController
    virtual void setBrowserInputEnabled(bool enabled) = 0;  // WebBrowserPopup
    virtual void clearList() = 0;                           // ListView_BeyannameListesi
    virtual void appendRows(const QList<DeclarationRow>& rows) = 0;
    virtual int rowCount() const = 0;
    virtual void setListTabVisible(bool visible) = 0; // TabSheet_YuklemeIslemleri
    virtual void bringListTabToFront() = 0;
    virtual void bringPopupTabToFront() = 0; // TabSheet_WebBrowserPopup
    // What the load is doing, beside the load button ("Sayfa 2 / 3"); an empty text clears it.
    virtual void showLoadProgress(const QString& text) = 0;
    // How many rows the portal showed and how many were listed, after a load.
    virtual void showLoadCount(const QString& text) = 0;
};
