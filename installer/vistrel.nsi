; The per-user installer: no administrator rights, everything under the
; person's own profile. makensis -DVERSION=x.y.z -DBUILD=<dir with vistrel.exe>
; -DDOCS=<dir with Vistrel Guide.html, LICENSE.txt, THIRD-PARTY-NOTICES.txt>
; -DOUTFILE=<setup.exe> vistrel.nsi
; A 64-bit installer for a 64-bit program (it also runs where no 32-bit
; layer is installed).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WinMessages.nsh"
!include "Sections.nsh"

!define PRODUCT "Vistrel"
!define PUBLISHER "The Vistrel developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vistrel"
!define WINDOW_CLASS "VistrelHiddenWindow"
!define QUIT_COMMAND 1008  ; the tray menu's "Quit Vistrel"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Vistrel"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (C) 2026 the Vistrel developers. MIT License."

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_LICENSE "${DOCS}\LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\vistrel.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Vistrel now"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\Vistrel Guide.html"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Open the Vistrel Guide"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Asks a running Vistrel to quit (it restores every stage first) and waits
; up to 10 s for its window to go.
!macro QuitRunningVistrel UN
Function ${UN}QuitRunningVistrel
  FindWindow $0 "${WINDOW_CLASS}"
  ${If} $0 == 0
    Return
  ${EndIf}
  SendMessage $0 ${WM_COMMAND} ${QUIT_COMMAND} 0 /TIMEOUT=5000
  StrCpy $1 0
  wait:
    Sleep 100
    FindWindow $0 "${WINDOW_CLASS}"
    IntCmp $0 0 gone
    IntOp $1 $1 + 1
    IntCmp $1 100 gone wait gone
  gone:
FunctionEnd
!macroend
!insertmacro QuitRunningVistrel ""
!insertmacro QuitRunningVistrel "un."

Section "Vistrel" SecProgram
  SectionIn RO
  Call QuitRunningVistrel
  SetOutPath "$INSTDIR"
  ; A program that is still running cannot be overwritten, but it can be
  ; renamed: the new one takes its place and the old file goes at the next
  ; sign-in.
  ${If} ${FileExists} "$INSTDIR\vistrel.exe"
    Delete "$INSTDIR\vistrel.exe.old"
    Rename "$INSTDIR\vistrel.exe" "$INSTDIR\vistrel.exe.old"
    Delete /REBOOTOK "$INSTDIR\vistrel.exe.old"
  ${EndIf}
  File "${BUILD}\vistrel.exe"
  File "${BUILD}\vistrel.com"  ; what a prompt runs for "vistrel": reports with their exit codes
  File "${DOCS}\Vistrel Guide.html"
  File "${DOCS}\LICENSE.txt"
  File "${DOCS}\THIRD-PARTY-NOTICES.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Vistrel.lnk" "$INSTDIR\vistrel.exe" "-gui" "$INSTDIR\vistrel.exe" 0
  CreateShortcut "$SMPROGRAMS\Vistrel Guide.lnk" "$INSTDIR\Vistrel Guide.html"
  Delete "$INSTDIR\README.txt"  ; what versions before the guide installed
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vistrel.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" 2048
SectionEnd

Section "Start Vistrel when I sign in" SecStartup
  CreateShortcut "$SMSTARTUP\Vistrel.lnk" "$INSTDIR\vistrel.exe" "-background" "$INSTDIR\vistrel.exe" 0
SectionEnd

; An upgrade that leaves the box unticked removes the old Startup shortcut.
Section "-StartupOff"
  ${IfNot} ${SectionIsSelected} ${SecStartup}
    Delete "$SMSTARTUP\Vistrel.lnk"
  ${EndIf}
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "The program, its Start menu shortcut and its uninstaller."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecStartup} "Starts Vistrel in the notification area every time you sign in."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; The settings in %USERPROFILE%\.config\vistrel are the person's: they stay.
Section "Uninstall"
  Call un.QuitRunningVistrel
  Delete "$INSTDIR\vistrel.exe"
  Delete "$INSTDIR\vistrel.com"
  Delete "$INSTDIR\vistrel.exe.old"
  Delete "$INSTDIR\Vistrel Guide.html"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Vistrel.lnk"
  Delete "$SMPROGRAMS\Vistrel Guide.lnk"
  Delete "$SMSTARTUP\Vistrel.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
