; The Windows game's installer, made by tools/build/build-windows.sh with makensis.
; A per-user install: no administrator prompt, the game in
; %LOCALAPPDATA%\Programs\Vantrelle, a Start-menu entry, and an uninstaller
; listed in Apps that removes every file it put there and leaves the
; player's scores in %APPDATA%\Vantrelle.
;
; Defined by the build script: VERSION, VERSION4, STAGE (the folder the zip
; is made from), FILES and REMOVALS (what goes in and out, listed from
; STAGE), ICON and OUT.
; 64-bit, as the game is: a 32-bit installer would not even start where
; the system has no 32-bit layer.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantrelle"

; Each page in the player's language: NSIS picks the one of Windows'
; display language among these, else the first.
LoadLanguageFile "${NSISDIR}/Contrib/Language files/English.nlf"
LoadLanguageFile "${NSISDIR}/Contrib/Language files/Japanese.nlf"
LangString SetupTitle ${LANG_ENGLISH} "Vantrelle ${VERSION} setup"
LangString SetupTitle ${LANG_JAPANESE} "Vantrelle ${VERSION} セットアップ"

Name "Vantrelle"
Caption "$(SetupTitle)"
OutFile "${OUT}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\Vantrelle"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION4}"
VIAddVersionKey "ProductName" "Vantrelle"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Vantrelle setup"
VIAddVersionKey "LegalCopyright" "MIT licence; IPAGothic under the IPA Font License"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Vantrelle"
  SetShellVarContext current
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\Vantrelle.lnk" "$INSTDIR\vantrelle.exe" "" "$INSTDIR\vantrelle.exe" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Vantrelle"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vantrelle.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there: a folder the player added files to
; stays, and so do the scores, which were never here.
Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Vantrelle.lnk"
  !include "${REMOVALS}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
