; Plexaro's per-user installer: no administrator rights, the program under the user's own
; programs folder, start menu entries for the program and the rehearsal, and an uninstaller
; that leaves %APPDATA%\Plexaro (the settings and the remembered choices) where it is.
; makensis -INPUTCHARSET UTF8 -DSTAGE=<the zip's Plexaro folder> -DOUTFILE=<setup.exe>
;   -DFILES=<an include of one Delete line per installed file, RMDir per folder> installer.nsi
; The program is 64-bit only, and so is the installer (Wine without its 32-bit part runs it too).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Plexaro"

Name "Plexaro"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Plexaro"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

!include "MUI2.nsh"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

Section "Plexaro"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Plexaro"
  CreateShortcut "$SMPROGRAMS\Plexaro\Plexaro.lnk" "$INSTDIR\plexaro.exe"
  CreateShortcut "$SMPROGRAMS\Plexaro\Plexaro リハーサル.lnk" "$INSTDIR\リハーサル.bat" "" "$INSTDIR\plexaro-console-sim.exe"
  CreateShortcut "$SMPROGRAMS\Plexaro\はじめに.lnk" "$INSTDIR\はじめに.txt"
  CreateShortcut "$SMPROGRAMS\Plexaro\Plexaro のアンインストール.lnk" "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Plexaro"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\plexaro.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there goes (a folder only when it is empty then); %APPDATA%\Plexaro
; is the user's and stays.
Section "Uninstall"
  SetShellVarContext current
  !include "${FILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Plexaro\Plexaro.lnk"
  Delete "$SMPROGRAMS\Plexaro\Plexaro リハーサル.lnk"
  Delete "$SMPROGRAMS\Plexaro\はじめに.lnk"
  Delete "$SMPROGRAMS\Plexaro\Plexaro のアンインストール.lnk"
  RMDir "$SMPROGRAMS\Plexaro"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
