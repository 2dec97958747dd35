; The per-user installer: no administrator rights, everything under the user's own
; folders and HKCU. Built by the Windows build with
;   makensis -DVERSION=x.y.z -DPROGRAM=path\to\nimbrel.exe -DOUTFILE=setup.exe nimbrel.nsi
; and, to ship Microsoft's loader beside the program, -DLOADER=path\to\WebView2Loader.dll;
; -DTEXTS=path\to\texts.nsh adds the languages of po/ (scripts/catalogues.mjs nsis).
; A silent install (/S) takes /STARTATSIGNIN to also start the program at sign-in.
; The program is 64-bit, and so is the installer (Wine here runs 64-bit programs only).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "MUI2.nsh"
!include "Sections.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Nimbrel"
; The same value the settings window writes, so either can undo the other.
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "Nimbrel"
; Where the WebView2 Runtime registers its version, per machine and per user.
!define RUNTIME_KEY "SOFTWARE\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define RUNTIME_DOWNLOAD "https://developer.microsoft.com/microsoft-edge/webview2/"

Name "Nimbrel"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Nimbrel"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Nimbrel"
VIAddVersionKey "FileDescription" "Nimbrel installer"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "The Nimbrel authors"

!define MUI_FINISHPAGE_RUN "$INSTDIR\nimbrel.exe"
!define MUI_FINISHPAGE_RUN_TEXT "$(run_text)"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The installer's texts: the English ones are the catalogue's source texts (po/), and
; the other languages come translated from there.
LangString run_text ${LANG_ENGLISH} "Run Nimbrel"
LangString sign_in_section_text ${LANG_ENGLISH} "Start at sign-in"
LangString not_ended_text ${LANG_ENGLISH} "Nimbrel did not end when asked (it answered $R1)."
LangString no_runtime_text ${LANG_ENGLISH} "The Microsoft Edge WebView2 Runtime is not installed."
LangString no_runtime_message ${LANG_ENGLISH} "Nimbrel needs the Microsoft Edge WebView2 Runtime to show its windows, and it is not installed on this computer.$\r$\n$\r$\nNimbrel is installed anyway. Install the Evergreen WebView2 Runtime from ${RUNTIME_DOWNLOAD} and then start Nimbrel."
LangString files_left_text ${LANG_ENGLISH} "Some of Nimbrel's files are in use and were left in $INSTDIR."
LangString files_left_message ${LANG_ENGLISH} "Some of Nimbrel's files are in use and could not be removed from $INSTDIR. Close the programs using them and uninstall Nimbrel again."
!ifdef TEXTS
  !include /CHARSET=UTF8 "${TEXTS}"
!endif

; Ends a running copy (one started at sign-in holds the program's files, and NSIS would
; stop at "Error opening file for writing") through the program's own hand-over, which
; returns once that copy has gone; then waits, about ten seconds at most, until
; nothing holds nimbrel.exe any more.
!macro END_RUNNING_COPY
  ${If} ${FileExists} "$INSTDIR\nimbrel.exe"
    ExecWait '"$INSTDIR\nimbrel.exe" --quit' $R1
    ${If} $R1 != 0
      DetailPrint "$(not_ended_text)"
    ${EndIf}
    StrCpy $R2 0
    ${Do}
      ClearErrors
      FileOpen $R3 "$INSTDIR\nimbrel.exe" a
      ${IfNot} ${Errors}
        FileClose $R3
        ${Break}
      ${EndIf}
      IntOp $R2 $R2 + 1
      ${If} $R2 >= 40
        ${Break}
      ${EndIf}
      Sleep 250
    ${Loop}
  ${EndIf}
!macroend

Section "Nimbrel" program_section
  SectionIn RO
  SetShellVarContext current
  !insertmacro END_RUNNING_COPY
  SetOutPath "$INSTDIR"
  File "/oname=nimbrel.exe" "${PROGRAM}"
!ifdef LOADER
  File "/oname=WebView2Loader.dll" "${LOADER}"
!endif
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Nimbrel.lnk" "$INSTDIR\nimbrel.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Nimbrel"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Nimbrel authors"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\nimbrel.exe$\""
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\uninstall.exe$\""
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\uninstall.exe$\" /S"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  Call CheckRuntime
SectionEnd

Section /o "$(sign_in_section_text)" sign_in_section
  WriteRegStr HKCU "${RUN_KEY}" "${RUN_VALUE}" "$\"$INSTDIR\nimbrel.exe$\""
SectionEnd

; Reads the runtime's registered version from one place into $R5 ("" when none).
!macro READ_RUNTIME_VERSION ROOT
  ${If} $R5 == ""
  ${OrIf} $R5 == "0.0.0.0"
    ReadRegStr $R5 ${ROOT} "${RUNTIME_KEY}" "pv"
  ${EndIf}
!macroend

; The program cannot show a window without the WebView2 Runtime. It is installed
; anyway (the runtime may come later, or with a loader the packager ships), and the
; user is told where to get it.
Function CheckRuntime
  ${If} ${FileExists} "$INSTDIR\WebView2Loader.dll"
    Return
  ${EndIf}
  StrCpy $R5 ""
  SetRegView 32
  !insertmacro READ_RUNTIME_VERSION HKLM
  SetRegView 64
  !insertmacro READ_RUNTIME_VERSION HKLM
  !insertmacro READ_RUNTIME_VERSION HKCU
  SetRegView default
  ${If} $R5 == ""
  ${OrIf} $R5 == "0.0.0.0"
    DetailPrint "$(no_runtime_text)"
    MessageBox MB_OK|MB_ICONINFORMATION "$(no_runtime_message)" /SD IDOK
  ${EndIf}
FunctionEnd

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/STARTATSIGNIN" $1
  IfErrors done
  !insertmacro SelectSection ${sign_in_section}
  done:
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  !insertmacro END_RUNNING_COPY
  ; Whether the installer or the settings window wrote it, nothing is left to start.
  DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  Delete "$SMPROGRAMS\Nimbrel.lnk"
  Delete "$INSTDIR\nimbrel.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  ; The web view's cache goes once the runtime's processes, which end a little after
  ; the program, let go of it; the configuration in the roaming folder stays.
  StrCpy $R2 0
  ${Do}
    RMDir /r "$LOCALAPPDATA\Nimbrel\WebView2"
    ${IfNot} ${FileExists} "$LOCALAPPDATA\Nimbrel\WebView2\*.*"
      ${Break}
    ${EndIf}
    IntOp $R2 $R2 + 1
    ${If} $R2 >= 40
      ${Break}
    ${EndIf}
    Sleep 250
  ${Loop}
  RMDir "$LOCALAPPDATA\Nimbrel"
  ; With a file of the program left (held by another program), the uninstaller and its
  ; registration stay, so the user can uninstall again once the file is free.
  ${If} ${FileExists} "$INSTDIR\nimbrel.exe"
  ${OrIf} ${FileExists} "$INSTDIR\WebView2Loader.dll"
    DetailPrint "$(files_left_text)"
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(files_left_message)" /SD IDOK
    SetErrorLevel 2
  ${Else}
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${EndIf}
SectionEnd
