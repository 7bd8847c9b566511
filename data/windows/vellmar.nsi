; The Windows installer of Vellmar, made by scripts/windows with Debian's makensis from the
; folder the zip holds too:
;   makensis -DVERSION=0.91 -DSTAGE=FOLDER -DOUTFILE=INSTALLER vellmar.nsi
; The programs, the maps and the license go to Program Files\Vellmar; the screensaver goes to the
; system folder, where Windows' screensaver settings list it, and finds the maps through the
; folder recorded under HKLM\Software\Vellmar. /S installs and uninstalls without a question.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "x64.nsh"

!define PRODUCT "Vellmar"
!define PRODUCT_KEY "Software\Vellmar"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vellmar"
!define MENU_FOLDER "$SMPROGRAMS\Vellmar"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Vellmar"
InstallDirRegKey HKLM "${PRODUCT_KEY}" "InstallDir"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\vellmar.exe"
!define MUI_FINISHPAGE_RUN_PARAMETERS "window"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; A 64-bit program: the 64-bit registry and system folder, for every user.
!macro UseMachineViews
  SetRegView 64
  ${DisableX64FSRedirection}
  SetShellVarContext all
!macroend

Function .onInit
  !insertmacro UseMachineViews
FunctionEnd

Function un.onInit
  !insertmacro UseMachineViews
FunctionEnd

Section "Vellmar"
  SetOutPath "$INSTDIR"
  File "${STAGE}\vellmar.exe"
  File "${STAGE}\vellmar-maps.exe"
  File "${STAGE}\map1.dat"
  File "${STAGE}\map2.dat"
  File "${STAGE}\LICENSE.txt"
  SetOutPath "$SYSDIR"
  File "${STAGE}\vellmar.scr"

  ; The demo reads its maps from its working folder: the shortcut starts it in the installation.
  SetOutPath "$INSTDIR"
  CreateDirectory "${MENU_FOLDER}"
  CreateShortcut "${MENU_FOLDER}\Vellmar.lnk" "$INSTDIR\vellmar.exe" "window" "$INSTDIR\vellmar.exe" 0 \
    SW_SHOWNORMAL "" "The rippling water, in a window"
  CreateShortcut "${MENU_FOLDER}\Vellmar (fullscreen).lnk" "$INSTDIR\vellmar.exe" "" "$INSTDIR\vellmar.exe" 0 \
    SW_SHOWNORMAL "" "The rippling water over the whole screen; ESC ends it"

  WriteRegStr HKLM "${PRODUCT_KEY}" "InstallDir" "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Vellmar developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vellmar.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\vellmar.exe"
  Delete "$INSTDIR\vellmar-maps.exe"
  Delete "$INSTDIR\map1.dat"
  Delete "$INSTDIR\map2.dat"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SYSDIR\vellmar.scr"
  Delete "${MENU_FOLDER}\Vellmar.lnk"
  Delete "${MENU_FOLDER}\Vellmar (fullscreen).lnk"
  RMDir "${MENU_FOLDER}"

  ; Windows would go on starting a screensaver that is gone.
  ReadRegStr $0 HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
  StrCmp $0 "$SYSDIR\vellmar.scr" 0 +2
    DeleteRegValue HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
  DeleteRegKey HKCU "${PRODUCT_KEY}"
  DeleteRegKey HKLM "${PRODUCT_KEY}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
