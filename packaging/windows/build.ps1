<#
.SYNOPSIS
    Builds Kandil for Windows and, with Inno Setup, its per-user installer.

.DESCRIPTION
    This build itself is not run by CI: no Windows machine or MSVC is at hand. What CI checks on
    every submission instead (scripts/windows-check, on Debian): everything but the web views
    cross-built with MinGW-w64 against the same Qt version, its tests run under Wine, kandil-cli.exe
    compared byte for byte with the Linux tool, the web views' code compiled (not linked) for
    Windows, and installer.iss compiled and installed, updated and removed under Wine around a
    stand-in Kandil.exe. Not checked there: MSVC, Qt WebEngine and the program's windows on Windows,
    windeployqt, and Windows itself rather than Wine. Follow this recipe step by step and report
    what differs.

    Needs, on Windows 10 or 11 (x64):
      - Visual Studio 2022 (or its Build Tools) with "Desktop development with C++"; run this script
        from a "Developer PowerShell for VS 2022" (x64), so that cl, rc, cmake and ninja are found.
      - Qt 6.4 or later for MSVC 64-bit from the Qt installer, with Qt WebEngine and the modules it
        needs (Qt WebChannel, Qt Positioning); -QtDir is the kit folder, e.g. C:\Qt\6.5.3\msvc2019_64.
      - vcpkg (git clone https://github.com/microsoft/vcpkg; .\vcpkg\bootstrap-vcpkg.bat); -VcpkgRoot
        is its folder. The manifest beside this script brings libcurl with OpenSSL (not Schannel: the
        extra CA is added to OpenSSL's store next to the system roots, which Schannel cannot do),
        OpenSSL and zlib.
      - Inno Setup 6.3 or later (https://jrsoftware.org/isinfo.php) for the installer; -InnoSetup is
        ISCC.exe.

    Steps: configure (tests, benchmarks and the demo portal off: they need cpp-httplib), build,
    install into a staging folder with the MSVC runtime and the vcpkg DLLs beside Kandil.exe, add Qt
    with windeployqt, then compile installer.iss.

.EXAMPLE
    .\packaging\windows\build.ps1 -QtDir C:\Qt\6.5.3\msvc2019_64 -VcpkgRoot C:\src\vcpkg
#>
param(
    [Parameter(Mandatory = $true)][string]$QtDir,
    [Parameter(Mandatory = $true)][string]$VcpkgRoot,
    [string]$BuildDir = "build-windows",
    [string]$InnoSetup = "${env:ProgramFiles(x86)}\Inno Setup 6\ISCC.exe",
    [switch]$NoInstaller
)

$ErrorActionPreference = "Stop"
$source = (Resolve-Path "$PSScriptRoot\..\..").Path
$stage = Join-Path $source "$BuildDir\stage"

function Invoke-Step([string]$what, [scriptblock]$step) {
    Write-Host "== $what"
    & $step
    if ($LASTEXITCODE -ne 0) { throw "$what failed (exit code $LASTEXITCODE)" }
}

if (-not (Get-Command cl.exe -ErrorAction SilentlyContinue)) {
    throw "cl.exe not found: run this from a Developer PowerShell for VS 2022 (x64)"
}

Invoke-Step "Configure" {
    cmake -S $source -B "$source\$BuildDir" -G Ninja `
        -DCMAKE_BUILD_TYPE=Release `
        "-DCMAKE_PREFIX_PATH=$QtDir" `
        "-DCMAKE_TOOLCHAIN_FILE=$VcpkgRoot\scripts\buildsystems\vcpkg.cmake" `
        "-DVCPKG_MANIFEST_DIR=$PSScriptRoot" `
        -DVCPKG_TARGET_TRIPLET=x64-windows `
        -DX_VCPKG_APPLOCAL_DEPS_INSTALL=ON `
        -DKANDIL_BUILD_TESTS=OFF -DKANDIL_BUILD_BENCHMARKS=OFF -DKANDIL_BUILD_DEMO_PORTAL=OFF
}
Invoke-Step "Build" { cmake --build "$source\$BuildDir" --target Kandil kandil-cli }

if (Test-Path $stage) { Remove-Item -Recurse -Force $stage }
Invoke-Step "Install into $stage" { cmake --install "$source\$BuildDir" --prefix $stage }

# Qt's libraries, plugins, the WebEngine process and resources, and Qt's Turkish translations. The
# MSVC runtime is already beside the program (installed by CMake), so no vc_redist installer, which
# would need administrator rights, goes into the folder.
Invoke-Step "windeployqt" {
    & "$QtDir\bin\windeployqt.exe" --release --no-compiler-runtime --no-opengl-sw `
        "$stage\Kandil.exe" "$stage\kandil-cli.exe"
}

if ($NoInstaller) {
    Write-Host "Program folder: $stage"
    exit 0
}
if (-not (Test-Path $InnoSetup)) { throw "ISCC.exe not found at $InnoSetup (Inno Setup 6)" }
Invoke-Step "Installer" {
    & $InnoSetup "/DSourceDir=$stage" "/DOutputDir=$source\$BuildDir" "$PSScriptRoot\installer.iss"
}
Get-ChildItem "$source\$BuildDir\Kandil-*-setup.exe" | ForEach-Object { Write-Host $_.FullName }
