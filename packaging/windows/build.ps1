<#
.SYNOPSIS
    Builds Kandil for Windows, its per-user installer (NSIS) and its portable ZIP.

.DESCRIPTION
    This build itself is not run by CI: no Windows machine or MSVC is at hand. What CI checks on
    every submission instead (scripts/windows-check, on Debian): everything but the web views
    cross-built with MinGW-w64 against the same Qt version, its tests run under Wine, kandil-cli.exe
    compared byte for byte with the Linux tool, the web views' code compiled (not linked) for
    Windows, and kandil.nsi built with Debian's makensis and installed, updated and removed under
    Wine around a stand-in Kandil.exe, the Credential Manager through QtKeychain included. Not checked there: MSVC, Qt WebEngine and the program's windows on Windows,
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
      - NSIS 3 (https://nsis.sourceforge.io) for the installer; -Makensis is makensis.exe. Its
        amd64-unicode stubs build the 64-bit installer.
      - CMake on the path (the Developer PowerShell has it): kandil.nsi and the ZIP use its scripts.

    Steps: configure (tests, benchmarks and the demo portal off: they need cpp-httplib), build,
    install into a staging folder with the MSVC runtime and the vcpkg DLLs beside Kandil.exe, add Qt
    with windeployqt, then build kandil.nsi and the portable ZIP of the same folder.

.EXAMPLE
    .\packaging\windows\build.ps1 -QtDir C:\Qt\6.5.3\msvc2019_64 -VcpkgRoot C:\src\vcpkg
#>
param(
    [Parameter(Mandatory = $true)][string]$QtDir,
    [Parameter(Mandatory = $true)][string]$VcpkgRoot,
    [string]$BuildDir = "build-windows",
    [string]$Makensis = "${env:ProgramFiles(x86)}\NSIS\makensis.exe",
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
if (-not (Test-Path $Makensis)) { throw "makensis.exe not found at $Makensis (NSIS 3)" }
$version = (Get-Item "$stage\Kandil.exe").VersionInfo.FileVersion
Invoke-Step "Installer" {
    & $Makensis -WX "-DSOURCE_DIR=$stage" "-DOUTPUT_DIR=$source\$BuildDir" "$PSScriptRoot\kandil.nsi"
}
Invoke-Step "Portable ZIP" {
    cmake "-DSOURCE_DIR=$stage" "-DVERSION=$version" "-DOUTPUT_DIR=$source\$BuildDir" -P "$PSScriptRoot\PortableZip.cmake"
}
Get-ChildItem "$source\$BuildDir\Kandil-*-setup.exe", "$source\$BuildDir\Kandil-*-portable.zip" |
    ForEach-Object { Write-Host $_.FullName }
