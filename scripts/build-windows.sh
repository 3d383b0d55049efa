#!/usr/bin/env bash
# Cross-builds the Windows program on Debian 12 into ./build-windows:
# grabix.exe, trvdecode.exe and trvsim.exe with the German catalog and both
# help books beside them, the tests that scripts/test-windows.sh runs under
# Wine, a portable zip (grabix-<version>-win64.zip) and, with Debian's nsis, an
# installer (grabix-<version>-setup.exe).
#
# The static MinGW-w64 sysroot with wxWidgets comes from
# scripts/build-windows-sysroot.sh, cached outside the repository: the first
# run on a machine builds it (20-40 minutes), later runs reuse it.
# Needs root on a fresh machine (packages, the sysroot cache).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${WINDOWS_BUILD_DIR:-build-windows}

packages=(cmake make gettext zip nsis googletest g++-mingw-w64-x86-64 mingw-w64-tools binutils-mingw-w64-x86-64)
./scripts/ensure-packages.sh "${packages[@]}"

prefix=$(./scripts/build-windows-sysroot.sh | tail -n 1)

cmake -S . -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DGRABIX_MINGW_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release \
  -DGRABIX_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "build-windows: no project version in $build/CMakeCache.txt" >&2; exit 1; }

# What a user unpacks: the programs with their catalogs and help books in one
# folder (the program looks for them beside its .exe), the licence and a
# short read-me.
name=grabix-$version
stage=$build/stage/$name
rm -rf "$build/stage"
mkdir -p "$stage/de/LC_MESSAGES"
for exe in grabix trvdecode trvsim; do
  x86_64-w64-mingw32-strip -o "$stage/$exe.exe" "$build/$exe.exe"
done
cp "$build/de/LC_MESSAGES/grabix.mo" "$stage/de/LC_MESSAGES/"
cp "$build/grabix_help_en.zip" "$build/grabix_help_de.zip" "$stage/"
sed 's/$/\r/' LICENSE > "$stage/LICENSE.txt"
sed "s/@VERSION@/$version/; s/\$/\r/" resources/windows/README.txt > "$stage/README.txt"

zip_file=$build/$name-win64.zip
rm -f "$zip_file"
(cd "$build/stage" && zip -q -r -X "../$name-win64.zip" "$name")
echo "build-windows: $zip_file"

if command -v makensis >/dev/null; then
  # The installer's file list, made from the staged folder: what it puts in
  # place, and what its uninstaller removes again (files, then the folders
  # deepest first, each only when empty).
  files_nsh=$PWD/$build/installer-files.nsh
  winpath() { local p=${1#./}; p=${p#.}; printf '%s' "${p//\//\\}"; }
  if (cd "$stage" && find . | grep -q '["$]'); then
    echo "build-windows: a staged name holds a character the installer script cannot quote" >&2
    exit 1
  fi
  {
    echo '!macro InstallStagedFiles'
    while read -r dir; do
      rel=$(winpath "$dir")
      echo "  SetOutPath \"\$INSTDIR${rel:+\\$rel}\""
      while read -r file; do
        echo "  File \"\${STAGE}\\$(winpath "$file")\""
      done < <(cd "$stage" && find "$dir" -mindepth 1 -maxdepth 1 -type f | sort)
    done < <(cd "$stage" && find . -type d | sort)
    echo '!macroend'
    echo '!macro UninstallStagedFiles'
    while read -r file; do
      echo "  Delete \"\$INSTDIR\\$(winpath "$file")\""
    done < <(cd "$stage" && find . -type f | sort)
    while read -r dir; do
      echo "  RMDir \"\$INSTDIR\\$(winpath "$dir")\""
    done < <(cd "$stage" && find . -mindepth 1 -type d | sort -r)
    echo '!macroend'
  } > "$files_nsh"
  setup=$build/$name-setup.exe
  # Warnings are errors: a file the list names that is not there, say.
  makensis -V2 -WX -DVERSION="$version" -DSTAGE="$PWD/$stage" -DFILES="$files_nsh" \
    -DOUTFILE="$PWD/$setup" resources/windows/grabix.nsi
  echo "build-windows: $setup"
fi
