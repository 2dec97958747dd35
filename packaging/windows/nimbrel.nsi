; The per-user installer: no administrator rights, everything under the user's own
; folders and HKCU. Built by the Windows build with
;   makensis -DVERSION=x.y.z -DPROGRAM=path\to\nimbrel.exe -DOUTFILE=setup.exe nimbrel.nsi
; A silent install (/S) takes /STARTATSIGNIN to also start the program at sign-in.
; The program is 64-bit, and so is the installer (Wine here runs 64-bit programs only).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "FileFunc.nsh"
!include "Sections.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Nimbrel"
; The same value the settings window writes, so either can undo the other.
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "Nimbrel"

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

Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Nimbrel" program_section
  SectionIn RO
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "/oname=nimbrel.exe" "${PROGRAM}"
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
SectionEnd

Section /o "Start at sign-in" sign_in_section
  WriteRegStr HKCU "${RUN_KEY}" "${RUN_VALUE}" "$\"$INSTDIR\nimbrel.exe$\""
SectionEnd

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
  ; Whether the installer or the settings window wrote it, nothing is left to start.
  DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  Delete "$SMPROGRAMS\Nimbrel.lnk"
  Delete "$INSTDIR\nimbrel.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The web view's cache goes; the configuration in the roaming folder stays.
  RMDir /r "$LOCALAPPDATA\Nimbrel\WebView2"
  RMDir "$LOCALAPPDATA\Nimbrel"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
