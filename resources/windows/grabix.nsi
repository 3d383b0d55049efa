; Installer of the Windows program: the folder that build-windows.sh stages,
; a Start menu entry and an uninstaller. makensis gets VERSION, STAGE (the
; staged folder) and OUTFILE on its command line.
Unicode true
SetCompressor /SOLID lzma

Name "TRV Screendump Utility ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\grabix"
InstallDirRegKey HKLM "Software\grabix" "InstallDir"
RequestExecutionLevel admin

!include "MUI2.nsh"
!define MUI_ICON "grabix.ico"
!define MUI_UNICON "grabix.ico"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\grabix"

Section "grabix"
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "Software\grabix" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "TRV Screendump Utility"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "the grabix developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\grabix.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\TRV Screendump Utility"
  CreateShortCut "$SMPROGRAMS\TRV Screendump Utility\TRV Screendump Utility.lnk" "$INSTDIR\grabix.exe"
  CreateShortCut "$SMPROGRAMS\TRV Screendump Utility\Uninstall.lnk" "$INSTDIR\uninstall.exe"
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\TRV Screendump Utility\*.lnk"
  RMDir "$SMPROGRAMS\TRV Screendump Utility"
  Delete "$INSTDIR\grabix.exe"
  Delete "$INSTDIR\trvdecode.exe"
  Delete "$INSTDIR\trvsim.exe"
  Delete "$INSTDIR\grabix_help_en.zip"
  Delete "$INSTDIR\grabix_help_de.zip"
  Delete "$INSTDIR\de\LC_MESSAGES\grabix.mo"
  RMDir "$INSTDIR\de\LC_MESSAGES"
  RMDir "$INSTDIR\de"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\grabix"
SectionEnd
