; The Windows installer, made by scripts/package --windows with Debian's makensis:
;   makensis -DVERSION=1.2 -DSTAGE=<folder of the zip> -DICON=tilewerk.ico -DOUTFILE=<setup.exe> tilewerk.nsi
; It installs for the current user, without administrator rights, into that user's programs folder;
; started as administrator, or with /AllUsers from an administrator's prompt, for every user into
; the programs folder. "Open with" lists Tilewerk for .sty files, whose default program stays the
; one that opens them now: LaTeX editors know .sty too. /S installs and uninstalls without a word.

; A 64-bit installer for 64-bit programs (it also runs under a Wine without 32-bit support).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define APP "Tilewerk"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tilewerk"
!define PROGID "Tilewerk.sty"

Name "${APP}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tilewerk"
BrandingText "${APP} ${VERSION}"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1031 ProductName "${APP}"
VIAddVersionKey /LANG=1031 FileDescription "Tilewerk ${VERSION} einrichten"
VIAddVersionKey /LANG=1031 FileVersion "${VERSION}"
VIAddVersionKey /LANG=1031 LegalCopyright "GNU General Public License, Version 3 oder später"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\tilewerk.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\LIESMICH.txt"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

Var AllUsers

; For every user only when the process may write there: an administrator's elevated setup.
!macro ChooseUsers
  StrCpy $AllUsers 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/CurrentUser" $R1
  ${If} ${Errors}
    UserInfo::GetAccountType
    Pop $R1
    ClearErrors
    ${GetOptions} $R0 "/AllUsers" $R2
    ${IfNot} ${Errors}
      ${If} $R1 != "Admin"
        MessageBox MB_ICONSTOP|MB_OK "Für alle Benutzer richtet nur ein Administrator Tilewerk ein." /SD IDOK
        Quit
      ${EndIf}
      StrCpy $AllUsers 1
    ${EndIf}
  ${EndIf}
  ${If} $AllUsers == 1
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
!macroend

Function .onInit
  !insertmacro ChooseUsers
  ${If} $AllUsers == 1
    StrCpy $INSTDIR "$PROGRAMFILES64\Tilewerk"
  ${EndIf}
FunctionEnd

Section "Tilewerk"
  SetOutPath "$INSTDIR"
  File "${STAGE}/tilewerk.exe"
  File "${STAGE}/tilewerk-cli.exe"
  File "${STAGE}/LIESMICH.txt"
  File "${STAGE}/LICENSE*.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Tilewerk.lnk" "$INSTDIR\tilewerk.exe"

  ; "Open with": a file type of our own, named among the .sty files' programs, never as their default.
  WriteRegStr SHCTX "Software\Classes\${PROGID}" "" "GTA2-Texturdatei"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\tilewerk.exe,0"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\tilewerk.exe" "%1"'
  WriteRegStr SHCTX "Software\Classes\.sty\OpenWithProgids" "${PROGID}" ""
  WriteRegStr SHCTX "Software\Classes\Applications\tilewerk.exe" "FriendlyAppName" "Tilewerk"
  WriteRegStr SHCTX "Software\Classes\Applications\tilewerk.exe\SupportedTypes" ".sty" ""
  WriteRegStr SHCTX "Software\Classes\Applications\tilewerk.exe\shell\open\command" "" '"$INSTDIR\tilewerk.exe" "%1"'

  ; The entry in Windows' list of installed programs; its uninstaller knows whose it is.
  ${If} $AllUsers == 1
    StrCpy $R0 "/AllUsers"
  ${Else}
    StrCpy $R0 "/CurrentUser"
  ${EndIf}
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Tilewerk"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Tilewerk-Entwickler"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tilewerk.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" $R0'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" $R0 /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $R1 $R2 $R3
  IntFmt $R1 "0x%08X" $R1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $R1

  ; Explorer rereads the file types.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Function un.onInit
  !insertmacro ChooseUsers
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\tilewerk.exe"
  Delete "$INSTDIR\tilewerk-cli.exe"
  Delete "$INSTDIR\LIESMICH.txt"
  Delete "$INSTDIR\LICENSE*.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Tilewerk.lnk"

  DeleteRegKey SHCTX "Software\Classes\${PROGID}"
  DeleteRegValue SHCTX "Software\Classes\.sty\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.sty\OpenWithProgids"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.sty"
  DeleteRegKey SHCTX "Software\Classes\Applications\tilewerk.exe"
  DeleteRegKey /ifempty SHCTX "Software\Classes\Applications"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
