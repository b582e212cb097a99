; Kandil's Windows installer (Inno Setup 6.3 or later). build.ps1 compiles it:
;   ISCC.exe /DSourceDir=<staged program folder> /DOutputDir=<folder> installer.iss
;
; A per-user installation into %LOCALAPPDATA%\Programs\Kandil ({userpf}), without administrator
; rights. The program folder stays writable for its user, as Kandil is designed for: the settings
; file Kandil.exdb, the default storage folder Veri\ and the debug pages live beside Kandil.exe, and
; a signed self-update replaces files in this folder. In Program Files none of that would work.

#ifndef SourceDir
  #error Pass the staged program folder: /DSourceDir=...
#endif
#ifndef OutputDir
  #define OutputDir "."
#endif
; The version comes from Kandil.exe's own version record, which CMake generates from project(VERSION).
#define AppVersion GetVersionNumbersString(AddBackslash(SourceDir) + "Kandil.exe")

[Setup]
AppId={{5B0D7C1E-3A1F-4E63-9C41-6E2B8E0A1254}
AppName=Kandil
AppVersion={#AppVersion}
AppVerName=Kandil {#AppVersion}
AppPublisher=Kandil
VersionInfoVersion={#AppVersion}
; Non-administrative install mode: no elevation prompt, files and shortcuts for this user only.
PrivilegesRequired=lowest
DefaultDirName={userpf}\Kandil
; The folder is fixed: elsewhere (Program Files) the program could not write its settings or update.
DisableDirPage=yes
DisableProgramGroupPage=yes
ArchitecturesAllowed=x64compatible
ArchitecturesInstallIn64BitMode=x64compatible
SetupIconFile=kandil.ico
UninstallDisplayIcon={app}\Kandil.exe
OutputDir={#OutputDir}
OutputBaseFilename=Kandil-{#AppVersion}-setup
Compression=lzma2
SolidCompression=yes
WizardStyle=modern
; Kandil must not run while its files are replaced.
CloseApplications=yes

[Languages]
Name: "turkish"; MessagesFile: "compiler:Languages\Turkish.isl"

[Tasks]
Name: "desktopicon"; Description: "{cm:CreateDesktopIcon}"; GroupDescription: "{cm:AdditionalIcons}"; Flags: unchecked

[Files]
; Everything build.ps1 staged: the programs, the MSVC runtime, libcurl/OpenSSL/zlib and what
; windeployqt added (Qt, its plugins, the WebEngine process, resources and translations).
Source: "{#SourceDir}\*"; DestDir: "{app}"; Flags: ignoreversion recursesubdirs createallsubdirs

[Icons]
; Started in the program folder, where the marker files debug.on and webcontrols.off are looked for.
Name: "{userprograms}\Kandil"; Filename: "{app}\Kandil.exe"; WorkingDir: "{app}"
Name: "{userdesktop}\Kandil"; Filename: "{app}\Kandil.exe"; WorkingDir: "{app}"; Tasks: desktopicon

[Run]
Filename: "{app}\Kandil.exe"; WorkingDir: "{app}"; Description: "{cm:LaunchProgram,Kandil}"; Flags: nowait postinstall skipifsilent

; The uninstaller removes the files it installed. The settings file and the storage folder Veri\,
; which Kandil created later, stay: they hold the user's credentials and downloaded documents.
