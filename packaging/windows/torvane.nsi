; The Windows installer of Torvane Bridge, compiled by makensis (Debian's nsis works):
;   makensis -DVERSION=1.59 -DAPP_DIR=<folder with torvane.exe and its DLLs> -DICON=<torvane.ico>
;            -DOUT=<torvane-1.59-setup.exe> torvane.nsi
; Installs into Program Files\Torvane Bridge with a Start-menu shortcut and an uninstaller
; registered with Windows. Settings live in %APPDATA%\Torvane (an installed copy never
; keeps them beside itself), so installing again over an older version keeps them, and the
; uninstaller leaves them unless asked: the question when run by hand, /REMOVESETTINGS when
; run silently (/S).

Unicode true
; A 64-bit installer for a 64-bit program (and 64-bit-only Wine prefixes).
Target amd64-unicode
SetCompressor /SOLID lzma

!define NAME "Torvane Bridge"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"

Name "${NAME} ${VERSION}"
OutFile "${OUT}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\${NAME}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
ShowInstDetails show
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${NAME} installer"
VIAddVersionKey "CompanyName" "Torvane Bridge developers"
VIAddVersionKey "LegalCopyright" "Torvane Bridge developers"

!include "FileFunc.nsh"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Torvane Bridge"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  ; An older version's files are replaced; the user's settings are elsewhere.
  File /r "${APP_DIR}/*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\torvane.exe" "" "$INSTDIR\torvane.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Torvane Bridge developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\torvane.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${NAME}.lnk"
  ; Only what the installer put there: the folder may hold files of the user's own.
  Delete "$INSTDIR\torvane.exe"
  Delete "$INSTDIR\*.dll"
  RMDir /r "$INSTDIR\platforms"
  RMDir /r "$INSTDIR\styles"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  ; The settings are the user's: removed only when asked.
  SetShellVarContext current
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVESETTINGS" $1
  IfErrors 0 remove_settings
  IfSilent keep_settings
  MessageBox MB_YESNO|MB_DEFBUTTON2 "Also remove your Torvane Bridge settings ($APPDATA\Torvane)?" IDYES remove_settings
  Goto keep_settings
remove_settings:
  RMDir /r "$APPDATA\Torvane"
keep_settings:
SectionEnd
