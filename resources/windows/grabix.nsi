; Installer of the Windows program, 64-bit: the folder that build-windows.sh
; stages, a Start menu entry for all users and an uninstaller. makensis gets
; VERSION, STAGE (the staged folder), FILES (the list of staged files that
; build-windows.sh writes, an include file) and OUTFILE on its command line.
;
; The uninstaller removes exactly the files the installer put in place, so
; that anything a user keeps in the program's folder stays. It asks whether
; the user's settings go too (the answer is No unless given); a silent
; uninstall keeps them unless its command line has /REMOVESETTINGS.
Target amd64-unicode
SetCompressor /SOLID lzma

Name "TRV Screendump Utility ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\grabix"
InstallDirRegKey HKLM "Software\grabix" "InstallDir"
RequestExecutionLevel admin
; No line naming the tool that made the installer.
BrandingText " "

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "${FILES}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\grabix"
!define MENU_FOLDER "$SMPROGRAMS\TRV Screendump Utility"
; Where the program keeps the user's settings (in each user's own hive).
!define SETTINGS_KEY "Software\grabix"

!define MUI_ICON "grabix.ico"
!define MUI_UNICON "grabix.ico"
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "$(StartProgram)"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgramAsUser
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

LangString StartProgram ${LANG_ENGLISH} "Start grabix"
LangString StartProgram ${LANG_GERMAN} "grabix starten"
LangString RemoveSettings ${LANG_ENGLISH} "Also remove your grabix settings (port, folders, window positions)?"
LangString RemoveSettings ${LANG_GERMAN} "Auch Ihre grabix-Einstellungen entfernen (Anschluss, Ordner, Fensterpositionen)?"

Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

; The installer runs elevated, and what it starts would run elevated too:
; the shell starts the program instead, as the user who is logged on.
Function StartProgramAsUser
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\grabix.exe"'
FunctionEnd

Section "grabix"
  !insertmacro InstallStagedFiles
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; An installer of the 32-bit kind kept its keys in the 32-bit view: an
  ; update leaves one entry in the list of installed programs.
  SetRegView 32
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\grabix"
  SetRegView 64
  WriteRegStr HKLM "Software\grabix" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "TRV Screendump Utility"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "the grabix developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\grabix.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SetShellVarContext all
  CreateDirectory "${MENU_FOLDER}"
  CreateShortCut "${MENU_FOLDER}\TRV Screendump Utility.lnk" "$INSTDIR\grabix.exe"
  CreateShortCut "${MENU_FOLDER}\Uninstall.lnk" "$INSTDIR\uninstall.exe"
SectionEnd

Section "Uninstall"
  ; The settings go with /REMOVESETTINGS or a Yes; a silent uninstall takes
  ; the answer No.
  ${un.GetParameters} $R0
  ClearErrors
  ${un.GetOptions} $R0 "/REMOVESETTINGS" $R1
  IfErrors 0 remove_settings
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(RemoveSettings)" /SD IDNO IDNO keep_settings
  remove_settings:
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  keep_settings:

  SetShellVarContext all
  Delete "${MENU_FOLDER}\TRV Screendump Utility.lnk"
  Delete "${MENU_FOLDER}\Uninstall.lnk"
  RMDir "${MENU_FOLDER}"
  !insertmacro UninstallStagedFiles
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: a user's own files keep the folder.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\grabix"
SectionEnd
