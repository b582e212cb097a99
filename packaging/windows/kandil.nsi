; Kandil's Windows installer (NSIS 3, 64-bit Unicode stubs). build.ps1 and the Windows check build it:
;   makensis -DSOURCE_DIR=<staged program folder> -DOUTPUT_DIR=<folder> kandil.nsi
;
; A per-user installation into %LOCALAPPDATA%\Programs\Kandil, without administrator rights. The
; program folder stays writable for its user, as Kandil is designed for: the settings file
; Kandil.exdb, the default storage folder Veri\ and the debug pages live beside Kandil.exe, and a
; signed self-update replaces files in this folder. In Program Files none of that would work.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma
ManifestDPIAware true

!ifndef SOURCE_DIR
  !error "Pass the staged program folder: -DSOURCE_DIR=..."
!endif
!ifndef OUTPUT_DIR
  !define OUTPUT_DIR "."
!endif

; The version comes from Kandil.exe's own version record, which CMake generates from project(VERSION).
!getdllversion "${SOURCE_DIR}\Kandil.exe" KANDIL_VERSION_
!define VERSION "${KANDIL_VERSION_1}.${KANDIL_VERSION_2}.${KANDIL_VERSION_3}.${KANDIL_VERSION_4}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kandil"
!define PUBLISHER "Kandil"

; The program's files, one Delete a file and one RMDir a folder (deepest first), for the uninstaller:
; it removes what it installed and nothing the user made beside it.
!system 'cmake "-DSOURCE_DIR=${SOURCE_DIR}" "-DOUTPUT=${OUTPUT_DIR}/kandil-files.nsh" -P "${__FILEDIR__}/ProgramFiles.cmake"' = 0

Name "Kandil"
OutFile "${OUTPUT_DIR}\Kandil-${VERSION}-setup.exe"
InstallDir "$LOCALAPPDATA\Programs\Kandil"
BrandingText "Kandil ${VERSION}"

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "Kandil"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "Kandil Kurulumu"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PUBLISHER}"

!include "MUI2.nsh"
!include "x64.nsh"

!define MUI_ICON "kandil.ico"
!define MUI_UNICON "kandil.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\Kandil.exe"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; Turkish first: it is the installer's language unless Windows is set to English.
!insertmacro MUI_LANGUAGE "Turkish"
!insertmacro MUI_LANGUAGE "English"

LangString KandilRunning ${LANG_TURKISH} "Kandil açık: dosyaları değiştirilemez. Kandil'i kapatıp yeniden deneyin."
LangString KandilRunning ${LANG_ENGLISH} "Kandil is running, so its files cannot be changed. Close Kandil and try again."

; Windows holds the file of a running program: while Kandil runs, its files can be neither replaced
; nor removed, and a setup that went on would leave a program folder of two versions. The user is
; asked to close it first; a silent run ends with an error and changes nothing.
!macro WAIT_FOR_KANDIL_CLOSED PREFIX
Function ${PREFIX}WaitForKandilClosed
    retry:
    IfFileExists "$INSTDIR\Kandil.exe" 0 closed
    ClearErrors
    FileOpen $0 "$INSTDIR\Kandil.exe" a
    IfErrors running
    FileClose $0
    closed:
    Return
    running:
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(KandilRunning)" /SD IDCANCEL IDRETRY retry
    Abort
FunctionEnd
!macroend
!insertmacro WAIT_FOR_KANDIL_CLOSED ""
!insertmacro WAIT_FOR_KANDIL_CLOSED "un."

Function .onInit
    ; Kandil.exe and its libraries are 64-bit only.
    ${IfNot} ${RunningX64}
        MessageBox MB_OK|MB_ICONSTOP "Kandil 64 bit Windows gerektirir." /SD IDOK
        Abort
    ${EndIf}
    SetShellVarContext current
    Call WaitForKandilClosed
FunctionEnd

Function un.onInit
    SetShellVarContext current
    Call un.WaitForKandilClosed
FunctionEnd

Section "Kandil" SectionProgram
    SetOutPath "$INSTDIR"
    ; An older version's program files go first, by its own uninstaller, which keeps the user's data:
    ; a file the new version no longer ships does not stay behind.
    IfFileExists "$INSTDIR\Uninstall.exe" 0 +2
        ExecWait '"$INSTDIR\Uninstall.exe" /S _?=$INSTDIR'
    File /r "${SOURCE_DIR}\*.*"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    ; Started in the program folder, where the marker files debug.on and webcontrols.off are looked for.
    CreateShortCut "$SMPROGRAMS\Kandil.lnk" "$INSTDIR\Kandil.exe" "" "$INSTDIR\Kandil.exe" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Kandil"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Kandil.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ; The program's own size in KB: the user's documents beside it are not part of it.
    SectionGetSize ${SectionProgram} $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Removes the program and leaves what the user made: the settings file Kandil.exdb, the storage folder
; Veri\, the installation settings Kandil.ini, the marker files, the per-user data folder.
Section "Uninstall"
    !include "${OUTPUT_DIR}\kandil-files.nsh"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Kandil.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
