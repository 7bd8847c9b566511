; The Windows installer of Vellmar, made by scripts/windows with Debian's makensis from the
; folder the zip holds too and the settings the cross build writes (version, publisher, icon):
;   makensis -DSETTINGS=build-windows/installer.nsh -DSTAGE=FOLDER -DOUTFILE=INSTALLER vellmar.nsi
; For all users (asks for administrator rights, and only then): the programs, the maps and the
; texts go to Program Files\Vellmar, the screensaver to the system folder, where Windows'
; screensaver settings list it, and finds the maps through the folder recorded under
; HKLM\Software\Vellmar. Just for the user (no rights needed): everything goes to the user's
; programs folder, the screensaver beside its maps, chosen as the user's screensaver.
; Command line: /S installs (for every user unless /CurrentUser is given) and uninstalls without
; a question; /AllUsers or /CurrentUser picks the installation without the page that asks;
; /NoScreensaver leaves the screensaver out.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
; Rights are asked for when an installation for all users needs them, by a second run.
RequestExecutionLevel user
ManifestDPIAware true
ManifestDPIAwareness "PerMonitorV2,System"
ManifestSupportedOS all

!include "${SETTINGS}"
!include "MUI2.nsh"
!include "nsDialogs.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"
!include "FileFunc.nsh"
!include "x64.nsh"

!define PRODUCT "Vellmar"
!define PRODUCT_KEY "Software\Vellmar"
!define SETTINGS_KEY "Software\Vellmar\Screensaver"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vellmar"
!define DESKTOP_KEY "Control Panel\Desktop"
!define MENU_FOLDER "$SMPROGRAMS\Vellmar"
!define USER_PROGRAM_FILES "{5CD7AEE2-2219-4A67-B85D-6C9CE15660CB}" ; FOLDERID_UserProgramFiles

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText " "
VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}, under the MIT license"

Var AllUsers  ; 1: for every user of the machine; 0: for the user who runs it
Var Elevated  ; 1: the process holds administrator rights
Var ModeGiven ; 1: the installation is chosen without the page (the command line, a silent run)
Var DirGiven  ; 1: /D= chose the folder
Var Outcome   ; the file an elevated run writes its success into, for the run that started it
Var ModeAllUsers
Var ModeCurrentUser

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
Page custom ModePageShow ModePageLeave
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\vellmar.exe"
!define MUI_FINISHPAGE_RUN_PARAMETERS "window"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; A 64-bit program: the 64-bit registry and system folder.
!macro UseMachineViews
  SetRegView 64
  ${DisableX64FSRedirection}
!macroend

; UserInfo names the rights of the process's token: "Admin" only once elevated.
!macro ReadRights
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 == "Admin"
    StrCpy $Elevated 1
  ${Else}
    StrCpy $Elevated 0
  ${EndIf}
!macroend

; The folders of the installation chosen: the shell's folders of every user or of this one, and
; the default folder, or the one recorded by an earlier installation, unless /D= gave one.
Function UseInstallation
  ${If} $AllUsers == 1
    SetShellVarContext all
    ${If} $DirGiven != 1
      ReadRegStr $INSTDIR HKLM "${PRODUCT_KEY}" "InstallDir"
      ${If} $INSTDIR == ""
        StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
      ${EndIf}
    ${EndIf}
  ${Else}
    SetShellVarContext current
    ${If} $DirGiven != 1
      ReadRegStr $INSTDIR HKCU "${PRODUCT_KEY}" "InstallDir"
      ${If} $INSTDIR == ""
        GetKnownFolderPath $INSTDIR ${USER_PROGRAM_FILES}
        ${If} $INSTDIR == ""
          StrCpy $INSTDIR "$LOCALAPPDATA\Programs"
        ${EndIf}
        StrCpy $INSTDIR "$INSTDIR\${PRODUCT}"
      ${EndIf}
    ${EndIf}
  ${EndIf}
FunctionEnd

; The installation for all users from a run without rights: Windows asks for them and starts the
; installer again with them, for that installation; this run waits for it and ends. False (the
; error flag) when the rights were refused.
Function RunElevated
  InitPluginsDir
  ${GetParameters} $0
  ClearErrors
  ExecShellWait "runas" "$EXEPATH" '/AllUsers /Outcome="$PLUGINSDIR\outcome" $0'
  IfErrors 0 +2
    Return
  ${If} ${FileExists} "$PLUGINSDIR\outcome"
    SetErrorLevel 0
  ${Else}
    SetErrorLevel 2
  ${EndIf}
  Quit
FunctionEnd

Section "Vellmar" SectionVellmar
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${STAGE}\vellmar.exe"
  File "${STAGE}\vellmar-maps.exe"
  File "${STAGE}\map1.dat"
  File "${STAGE}\map2.dat"
  File "${STAGE}\LICENSE.txt"
  File "${STAGE}\NOTICES.txt"
  File "${STAGE}\README.txt"

  ; The demo reads its maps from its working folder: the shortcuts start it in the installation.
  CreateDirectory "${MENU_FOLDER}"
  CreateShortcut "${MENU_FOLDER}\Vellmar.lnk" "$INSTDIR\vellmar.exe" "window" "$INSTDIR\vellmar.exe" 0 \
    SW_SHOWNORMAL "" "The rippling water, in a window"
  CreateShortcut "${MENU_FOLDER}\Vellmar (fullscreen).lnk" "$INSTDIR\vellmar.exe" "" "$INSTDIR\vellmar.exe" 0 \
    SW_SHOWNORMAL "" "The rippling water over the whole screen; ESC ends it"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; SHCTX is the root the shell's folders follow: HKLM for all users, HKCU for one.
  WriteRegStr SHCTX "${PRODUCT_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vellmar.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Screensaver" SectionSaver
  ${If} $AllUsers == 1
    SetOutPath "$SYSDIR"
    File "${STAGE}\vellmar.scr"
  ${Else}
    ; Windows lists only the savers of its own folders: the user's is chosen for the user, as
    ; the file's own "Install" would.
    SetOutPath "$INSTDIR"
    File "${STAGE}\vellmar.scr"
    WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$INSTDIR\vellmar.scr"
  ${EndIf}
SectionEnd

LangString DESC_Vellmar ${LANG_ENGLISH} "The demo, the map maker, the maps and the Start menu entries."
LangString DESC_Saver ${LANG_ENGLISH} "The water as a screensaver, in Windows' screensaver settings."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionVellmar} $(DESC_Vellmar)
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionSaver} $(DESC_Saver)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Last: what the installation takes, for Settings > Apps.
Section "-Size"
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  ${If} $AllUsers == 1
  ${AndIf} ${SectionIsSelected} ${SectionSaver}
    ${GetSize} "$SYSDIR" "/M=vellmar.scr /S=0K /G=0" $3 $1 $2
    IntOp $0 $0 + $3
  ${EndIf}
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function .onInit
  !insertmacro UseMachineViews
  !insertmacro ReadRights
  StrCpy $DirGiven 0
  ${If} $INSTDIR != ""
    StrCpy $DirGiven 1
  ${EndIf}
  ${GetParameters} $R0
  StrCpy $ModeGiven 0
  ; Silent, for every user unless told otherwise, as scripts have known it; asking, for every
  ; user only where the rights are there already.
  ${If} ${Silent}
    StrCpy $AllUsers 1
    StrCpy $ModeGiven 1
  ${Else}
    StrCpy $AllUsers $Elevated
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/AllUsers" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
    StrCpy $ModeGiven 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/CurrentUser" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 0
    StrCpy $ModeGiven 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/NoScreensaver" $R1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SectionSaver}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/Outcome=" $Outcome
  ${If} ${Errors}
    StrCpy $Outcome ""
  ${EndIf}
  ${If} $ModeGiven == 1
  ${AndIf} $AllUsers == 1
  ${AndIf} $Elevated != 1
    Call RunElevated
    MessageBox MB_OK|MB_ICONSTOP "Installing ${PRODUCT} for all users needs administrator rights." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  Call UseInstallation
FunctionEnd

Function .onInstSuccess
  ${If} $Outcome != ""
    FileOpen $0 $Outcome w
    FileWrite $0 "installed"
    FileClose $0
  ${EndIf}
FunctionEnd

Function ModePageShow
  ${If} $ModeGiven == 1
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Choose the installation" "Install ${PRODUCT} for every user of this computer, or just for you."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 24u "Installing for every user needs administrator rights, which Windows asks for. Just for you, nothing is asked and ${PRODUCT} goes to your own programs folder."
  Pop $0
  ${NSD_CreateRadioButton} 10u 36u -10u 12u "For every &user of this computer (Program Files)"
  Pop $ModeAllUsers
  ${NSD_CreateRadioButton} 10u 54u -10u 12u "Just for &me"
  Pop $ModeCurrentUser
  ${If} $AllUsers == 1
    ${NSD_Check} $ModeAllUsers
  ${Else}
    ${NSD_Check} $ModeCurrentUser
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $ModeAllUsers $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $AllUsers 1
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  ${If} $AllUsers == 1
  ${AndIf} $Elevated != 1
    Call RunElevated
    MessageBox MB_OK|MB_ICONEXCLAMATION "Without administrator rights ${PRODUCT} can be installed just for you."
    Abort
  ${EndIf}
  Call UseInstallation
FunctionEnd

; The uninstaller knows its installation by the folder it runs from. The user who runs it has
; the screensaver's settings removed first, as that user: once Windows has granted the rights
; for an installation of every user, the registry's current user may be the administrator's.
Var UnMachinePart ; 1: this run removes only what the installation for all users put outside the user's registry

Function un.onInit
  !insertmacro UseMachineViews
  !insertmacro ReadRights
  ReadRegStr $0 HKLM "${PRODUCT_KEY}" "InstallDir"
  ${If} $0 == $INSTDIR
    StrCpy $AllUsers 1
    SetShellVarContext all
  ${Else}
    StrCpy $AllUsers 0
    SetShellVarContext current
  ${EndIf}
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/MachinePart" $R1
  ${If} ${Errors}
    StrCpy $UnMachinePart 0
  ${Else}
    StrCpy $UnMachinePart 1
  ${EndIf}
FunctionEnd

; The user's own: the screensaver's settings unless another installation still uses them, and
; the choice of this screensaver.
Function un.RemoveUserPart
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $0 == "$SYSDIR\vellmar.scr"
  ${OrIf} $0 == "$INSTDIR\vellmar.scr"
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${EndIf}
  ${If} $AllUsers == 1
    ReadRegStr $1 HKCU "${PRODUCT_KEY}" "InstallDir"
  ${Else}
    ReadRegStr $1 HKLM "${PRODUCT_KEY}" "InstallDir"
    DeleteRegValue HKCU "${PRODUCT_KEY}" "InstallDir"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${EndIf}
  ${If} $1 == ""
    DeleteRegKey HKCU "${SETTINGS_KEY}"
  ${EndIf}
  DeleteRegKey /ifempty HKCU "${PRODUCT_KEY}"
FunctionEnd

Function un.RemoveFiles
  Delete "$INSTDIR\vellmar.exe"
  Delete "$INSTDIR\vellmar-maps.exe"
  Delete "$INSTDIR\vellmar.scr"
  Delete "$INSTDIR\map1.dat"
  Delete "$INSTDIR\map2.dat"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\NOTICES.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "${MENU_FOLDER}\Vellmar.lnk"
  Delete "${MENU_FOLDER}\Vellmar (fullscreen).lnk"
  RMDir "${MENU_FOLDER}"
FunctionEnd

Section "Uninstall"
  ${If} $UnMachinePart != 1
    Call un.RemoveUserPart
  ${EndIf}
  ${If} $AllUsers != 1
    Call un.RemoveFiles
    Return
  ${EndIf}
  ${If} $Elevated != 1
    ; The rest needs the rights: a second run removes it with them, without asking again.
    ClearErrors
    ExecShellWait "runas" "$EXEPATH" "/S /MachinePart _?=$INSTDIR"
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DisplayName"
    ${If} ${Errors}
    ${OrIf} $0 != ""
      MessageBox MB_OK|MB_ICONSTOP "Removing ${PRODUCT} for all users needs administrator rights." /SD IDOK
      SetErrorLevel 2
    ${EndIf}
    Return
  ${EndIf}
  Call un.RemoveFiles
  Delete "$SYSDIR\vellmar.scr"
  DeleteRegKey HKLM "${PRODUCT_KEY}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
