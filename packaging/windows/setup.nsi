; The setup program of Havelmoor Zeredira for Windows x86_64: the program's folder, the browser
; plug-in and its registration, a Start menu entry and an uninstaller. It installs for the user
; who runs it (no administrator rights): the program keeps its options in Data\ beside itself and
; the plug-in registers for the current user only.
;
; makensis -DSETUP_DEFINES=<file> [-DVERSION=<version>] [-DOUTFILE=<setup.exe>] [-DUNCOMPRESSED] setup.nsi
; where the defines file (written by the build) names VERSION, OUTFILE, PLUGIN and FILES.
; Command line of the setup: /S installs silently, /D=<folder> chooses the folder (last).
; Of the uninstaller: /S silently; /REMOVEDATA also removes the options (Data\).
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

LangString ProgramRunning ${LANG_ENGLISH} "${PRODUCT} is running. Close it and try again."
LangString ProgramRunning ${LANG_FINNISH} "${PRODUCT} on käynnissä. Sulje se ja yritä uudelleen."
LangString ProgramRunning ${LANG_SWEDISH} "${PRODUCT} körs. Stäng programmet och försök igen."
LangString PluginNotRegistered ${LANG_ENGLISH} "The browser plug-in could not be registered."
LangString PluginNotRegistered ${LANG_FINNISH} "Selainlaajennusta ei voitu rekisteröidä."
LangString PluginNotRegistered ${LANG_SWEDISH} "Webbläsartillägget kunde inte registreras."
LangString RemoveData ${LANG_ENGLISH} "Also remove your options (the Data folder)? Your measurement files are kept."
LangString RemoveData ${LANG_FINNISH} "Poistetaanko myös asetuksesi (Data-kansio)? Mittaustiedostosi säilyvät."
LangString RemoveData ${LANG_SWEDISH} "Ta även bort dina inställningar (mappen Data)? Dina mätfiler behålls."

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

Section "Install"
  Call RefuseWhileProgramRuns
  ; An older installation's plug-in is unregistered before its library is replaced.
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
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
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

  ; The options stay unless the user asks; the measurement files (the files root) always stay.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVEDATA" $1
  ${IfNot} ${Errors}
    RMDir /r "$INSTDIR\Data"
  ${ElseIf} ${FileExists} "$INSTDIR\Data\*.*"
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(RemoveData)" /SD IDNO IDNO +2
      RMDir /r "$INSTDIR\Data"
  ${EndIf}
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
