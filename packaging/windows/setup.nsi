; The setup program of Havelmoor Zeredira for Windows x86_64: the program's folder, the browser
; plug-in and its registration, a Start menu entry and an uninstaller. It installs for the user
; who runs it (no administrator rights): the program keeps its options in Data\ beside itself and
; the plug-in registers for the current user only.
;
; makensis -DSETUP_DEFINES=<file> [-DVERSION=<version>] [-DOUTFILE=<setup.exe>] [-DUNCOMPRESSED] setup.nsi
; where the defines file (written by the build) names VERSION, OUTFILE, PLUGIN and FILES.
; Command line of the setup: /S installs silently, /D=<folder> chooses the folder (last).
; Of the uninstaller: /S silently; /REMOVEDATA also removes the options (Data\); _?=<folder>
; (unquoted, last) runs it in place, so that its exit code tells what happened (0 removed,
; 3 the program runs and nothing changed), as the uninstall entry runs it.
Unicode true
Target amd64-unicode
ManifestDPIAware true
; -DUNCOMPRESSED makes a larger setup in a fraction of the time (the tests' older setup).
!ifdef UNCOMPRESSED
SetCompress off
!else
SetCompressor zlib
!endif

!include "${SETUP_DEFINES}"
!include "${FILES}"
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include StrFunc.nsh
${StrRep}

!define PRODUCT "Havelmoor Zeredira"
!define PUBLISHER "Havelmoor Technologies"
!define INSTALL_KEY "Software\Havelmoor Technologies\Zeredira"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Havelmoor Zeredira"
!define PLUGIN_DLL "npHavelmoorUploaderPlugin.dll"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
; The lock the running program holds (its single-instance lock).
!define PROGRAM_LOCK "$INSTDIR\Data\uploader.lock"
!define EXIT_PROGRAM_RUNNING 3
!define EXIT_OLD_INSTALLATION_KEPT 4
; The name of the Credential Manager's entry in which the program keeps the proxy password.
!define PROXY_PASSWORD_CREDENTIAL "Zeredira/ProxyPassword"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${INSTALL_KEY}" "InstallDirectory"
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright © ${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\uploader.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Finnish"
!insertmacro MUI_LANGUAGE "Swedish"

; The folder of an installation found at start (the installation key names it), else empty.
Var OldInstallation

LangString ProgramRunning ${LANG_ENGLISH} "${PRODUCT} is running. Close it and try again."
LangString ProgramRunning ${LANG_FINNISH} "${PRODUCT} on käynnissä. Sulje se ja yritä uudelleen."
LangString ProgramRunning ${LANG_SWEDISH} "${PRODUCT} körs. Stäng programmet och försök igen."
LangString PluginNotRegistered ${LANG_ENGLISH} "The browser plug-in could not be registered."
LangString PluginNotRegistered ${LANG_FINNISH} "Selainlaajennusta ei voitu rekisteröidä."
LangString PluginNotRegistered ${LANG_SWEDISH} "Webbläsartillägget kunde inte registreras."
LangString RemoveData ${LANG_ENGLISH} "Also remove your options (the Data folder)? Your measurement files are kept."
LangString RemoveData ${LANG_FINNISH} "Poistetaanko myös asetuksesi (Data-kansio)? Mittaustiedostosi säilyvät."
LangString RemoveData ${LANG_SWEDISH} "Ta även bort dina inställningar (mappen Data)? Dina mätfiler behålls."
LangString OldInstallationKept ${LANG_ENGLISH} "The earlier installation in $OldInstallation could not be removed. Nothing was changed."
LangString OldInstallationKept ${LANG_FINNISH} "Aiempaa asennusta kansiossa $OldInstallation ei voitu poistaa. Mitään ei muutettu."
LangString OldInstallationKept ${LANG_SWEDISH} "Den tidigare installationen i $OldInstallation kunde inte tas bort. Inget ändrades."

; Sets $0 to 1 when a copy of the program holds its lock in $INSTDIR, else 0. The program keeps
; the lock for its whole run; a lock file nobody holds is left over from an earlier run.
!macro ProgramRunningCheck prefix
Function ${prefix}IsProgramRunning
  StrCpy $0 0
  IfFileExists "${PROGRAM_LOCK}" 0 done
  ; GENERIC_READ | GENERIC_WRITE, shared as the program shares it, OPEN_EXISTING.
  System::Call 'kernel32::CreateFileW(w "${PROGRAM_LOCK}", i 0xC0000000, i 7, p 0, i 3, i 0x80, p 0) p .r1'
  ${If} $1 = -1
    Goto done
  ${EndIf}
  ; An OVERLAPPED at offset 0; LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY.
  System::Call '*(p 0, p 0, i 0, i 0, p 0) p .r2'
  System::Call 'kernel32::LockFileEx(p r1, i 3, i 0, i 1, i 0, p r2) i .r3'
  ${If} $3 = 0
    StrCpy $0 1
  ${Else}
    System::Call 'kernel32::UnlockFileEx(p r1, i 0, i 1, i 0, p r2)'
  ${EndIf}
  System::Free $2
  System::Call 'kernel32::CloseHandle(p r1)'
done:
FunctionEnd

; Nothing is changed while the program runs: the user is told, and the setup ends.
Function ${prefix}RefuseWhileProgramRuns
  Call ${prefix}IsProgramRunning
  ${If} $0 = 1
    MessageBox MB_OK|MB_ICONSTOP "$(ProgramRunning)" /SD IDOK
    SetErrorLevel ${EXIT_PROGRAM_RUNNING}
    Quit
  ${EndIf}
FunctionEnd
!macroend
!insertmacro ProgramRunningCheck ""
!insertmacro ProgramRunningCheck "un."

Function .onInit
  ReadRegStr $OldInstallation HKCU "${INSTALL_KEY}" "InstallDirectory"
  ${IfNot} ${FileExists} "$OldInstallation\uninstall.exe"
    StrCpy $OldInstallation ""
  ${EndIf}
FunctionEnd

; An installation found at start is removed by its own uninstaller, which knows its files, keys
; and registration, keeping its options; they move with the program into another folder unless
; that one has a Data folder of its own. Its refusal (the program runs there) ends the setup.
Function RemoveOldInstallation
  ${If} $OldInstallation == ""
    Return
  ${EndIf}
  ClearErrors
  ExecWait '"$OldInstallation\uninstall.exe" /S /UPGRADE _?=$OldInstallation' $0
  ${If} ${Errors}
  ${OrIf} $0 <> 0
    ${If} $0 = ${EXIT_PROGRAM_RUNNING}
      MessageBox MB_OK|MB_ICONSTOP "$(ProgramRunning)" /SD IDOK
    ${Else}
      MessageBox MB_OK|MB_ICONSTOP "$(OldInstallationKept)" /SD IDOK
      StrCpy $0 ${EXIT_OLD_INSTALLATION_KEPT}
    ${EndIf}
    SetErrorLevel $0
    Quit
  ${EndIf}
  Delete "$OldInstallation\uninstall.exe"
  ${If} $OldInstallation != $INSTDIR
    ${If} ${FileExists} "$OldInstallation\Data\*.*"
    ${AndIfNot} ${FileExists} "$INSTDIR\Data\*.*"
      CreateDirectory "$INSTDIR"
      Rename "$OldInstallation\Data" "$INSTDIR\Data"
    ${EndIf}
    RMDir "$OldInstallation"
  ${EndIf}
FunctionEnd

Section "Install"
  Call RefuseWhileProgramRuns
  Call RemoveOldInstallation
  ; A folder without an uninstaller may still hold a registered plug-in library.
  IfFileExists "$INSTDIR\${PLUGIN_DLL}" 0 +2
    UnRegDLL "$INSTDIR\${PLUGIN_DLL}"
  !insertmacro InstallProgramFiles
  SetOutPath "$INSTDIR"
  File "${PLUGIN}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The installation key, and the program's own record of it (an INI file it checks at start).
  WriteRegStr HKCU "${INSTALL_KEY}" "InstallDirectory" "$INSTDIR"
  WriteRegStr HKCU "${INSTALL_KEY}" "Version" "${VERSION}"
  ${StrRep} $0 "$INSTDIR" "\" "/"
  FileOpen $1 "$INSTDIR\install.ini" w
  FileWrite $1 "[General]$\r$\nInstallDirectory=$0$\r$\nVersion=${VERSION}$\r$\n"
  FileClose $1

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\uploader.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ; Run in place, so that the system sees the uninstall's own exit code.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" _?=$INSTDIR'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  CreateShortcut "${SHORTCUT}" "$INSTDIR\uploader.exe"

  ClearErrors
  RegDLL "$INSTDIR\${PLUGIN_DLL}"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(PluginNotRegistered)" /SD IDOK
    SetErrorLevel 2
  ${EndIf}
SectionEnd

; The program's own files in Data\ (its options and their journals, its lock) and its proxy
; password in the Credential Manager; Data\ itself only when nothing else is left in it. The
; start-up's check of the folder writes a file of its own under a new name and removes it itself:
; any other file here, a test.txt among them, is the user's.
Function un.RemoveOptions
  Delete "$INSTDIR\Data\havelmoor.ib"
  Delete "$INSTDIR\Data\havelmoor.ib-journal"
  Delete "$INSTDIR\Data\havelmoor.ib-wal"
  Delete "$INSTDIR\Data\havelmoor.ib-shm"
  Delete "$INSTDIR\Data\uploader.lock"
  RMDir "$INSTDIR\Data"
  ; CRED_TYPE_GENERIC; a credential that is not there is no error.
  System::Call 'advapi32::CredDeleteW(w "${PROXY_PASSWORD_CREDENTIAL}", i 1, i 0) i'
FunctionEnd

; Run in place (_?=), the uninstaller cannot remove its own file while it runs: a copy of it
; in the temporary folder waits for this process to end and then removes the file and the folder.
Function un.RemoveSelfAfterExit
  System::Call 'kernel32::GetCurrentProcessId() i .r0'
  StrCpy $1 "$TEMP\HavelmoorZeredira-uninstall-$0.exe"
  CopyFiles /SILENT "$EXEPATH" "$1"
  Exec '"$1" /AFTERPROCESS=$0 _?=$INSTDIR'
FunctionEnd

Function un.onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/AFTERPROCESS=" $R1
  ${If} ${Errors}
    Return
  ${EndIf}
  ; SYNCHRONIZE: waits for the uninstaller that started this copy to end.
  System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i R1) p .R2'
  ${If} $R2 <> 0
    System::Call 'kernel32::WaitForSingleObject(p R2, i -1) i'
    System::Call 'kernel32::CloseHandle(p R2)'
  ${EndIf}
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Quit
FunctionEnd

Section "Uninstall"
  Call un.RefuseWhileProgramRuns
  UnRegDLL "$INSTDIR\${PLUGIN_DLL}"
  Delete "$INSTDIR\${PLUGIN_DLL}"
  !insertmacro RemoveProgramFiles
  Delete "$INSTDIR\install.ini"
  Delete "${SHORTCUT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${INSTALL_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Havelmoor Technologies"

  ; A setup that replaces this installation keeps the options and removes this uninstaller.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/UPGRADE" $1
  ${IfNot} ${Errors}
    Return
  ${EndIf}

  ; The options stay unless the user asks; the measurement files (the files root) always stay.
  ClearErrors
  ${GetOptions} $0 "/REMOVEDATA" $1
  ${IfNot} ${Errors}
    Call un.RemoveOptions
  ${ElseIf} ${FileExists} "$INSTDIR\Data\*.*"
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(RemoveData)" /SD IDNO IDNO +2
      Call un.RemoveOptions
  ${EndIf}
  ${If} $EXEDIR == $INSTDIR
    Call un.RemoveSelfAfterExit
  ${Else}
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
  ${EndIf}
SectionEnd
