#pragma once

#include "DeclarationRow.h"

#include <QList>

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
};
