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
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE LeaveDirectory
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

; A program that runs cannot be replaced or removed: Windows refuses to write its file, and the
; setup would end as if it had succeeded with the old program still in place. Opening the file for
; writing is what Windows refuses then. $R8 becomes 1 when one of them runs, after the box.
!macro FileInUse FILE
  ${If} ${FileExists} "${FILE}"
    ClearErrors
    FileOpen $R9 "${FILE}" a
    ${If} ${Errors}
      StrCpy $R8 1
    ${Else}
      FileClose $R9
    ${EndIf}
  ${EndIf}
!macroend
!macro TilewerkRuns WHAT
  StrCpy $R8 0
  !insertmacro FileInUse "$INSTDIR\tilewerk.exe"
  !insertmacro FileInUse "$INSTDIR\tilewerk-cli.exe"
  ${If} $R8 == 1
    MessageBox MB_ICONSTOP|MB_OK "Tilewerk läuft noch und muss zuerst geschlossen werden. Bitte schließen Sie Tilewerk und starten Sie ${WHAT} dann noch einmal." /SD IDOK
  ${EndIf}
!macroend

Function .onInit
  !insertmacro ChooseUsers
  ${If} $AllUsers == 1
    StrCpy $INSTDIR "$PROGRAMFILES64\Tilewerk"
  ${EndIf}
  ; A silent setup shows no pages: it ends here, with a status that says it did not install.
  !insertmacro TilewerkRuns "die Einrichtung"
  ${If} $R8 == 1
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

; The folder chosen on the page may hold a running Tilewerk too; the page stays for another try.
Function LeaveDirectory
  !insertmacro TilewerkRuns "die Einrichtung"
  ${If} $R8 == 1
    Abort
  ${EndIf}
FunctionEnd

; The licences that the package put beside the programs, each by its own name, so that the
; uninstaller removes exactly the files the setup wrote and a file of the user's beside them stays.
!tempfile LICENSES
!system 'cd "${STAGE}" && ls LICENSE*.txt | sed "s/.*/!insertmacro LicenseFile &/" >"${LICENSES}"' = 0

Section "Tilewerk"
  SetOutPath "$INSTDIR"
  File "${STAGE}/tilewerk.exe"
  File "${STAGE}/tilewerk-cli.exe"
  File "${STAGE}/LIESMICH.txt"
  !macro LicenseFile NAME
    File "${STAGE}/${NAME}"
  !macroend
  !include "${LICENSES}"
  !macroundef LicenseFile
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
  !insertmacro TilewerkRuns "die Deinstallation"
  ${If} $R8 == 1
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\tilewerk.exe"
  Delete "$INSTDIR\tilewerk-cli.exe"
  Delete "$INSTDIR\LIESMICH.txt"
  !macro LicenseFile NAME
    Delete "$INSTDIR\${NAME}"
  !macroend
  !include "${LICENSES}"
  !macroundef LicenseFile
  !delfile "${LICENSES}"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: what the user put there stays, and so does the folder.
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
