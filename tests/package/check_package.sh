#!/usr/bin/env bash
# tests/package/check_package.sh PACKAGE.deb: installs the Debian package as a user would, checks
# that the installed programs work and that the desktop finds what the package gives it, and
# removes the package again. Needs root or sudo. Every file it makes is in a temporary folder.
set -euo pipefail
deb=$(realpath "$1")
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
apt_get() {
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -q -o DPkg::Lock::Timeout=300 "$@"
}

work=$(mktemp -d)
installed=0
finish() {
  status=$?
  if [ $installed -eq 1 ]; then
    apt_get remove -y orvex >/dev/null || status=1
  fi
  rm -rf "$work"
  exit $status
}
trap finish EXIT
fail() {
  echo "package test: $*" >&2
  exit 1
}

version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
for wanted in libqt5widgets5 libqwt-qt5 fonts-noto-cjk qttranslations5-l10n; do
  grep -q "$wanted" <<<"$depends" || fail "the package does not depend on $wanted: $depends"
done

echo "== installing $(basename "$deb")"
installed=1
apt_get install -y "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
[ "$(dpkg-query -W -f='${Status}' orvex)" = "install ok installed" ] || fail "orvex is not installed"

# The installed programs, started by name from the PATH as a user starts them, in a folder of
# the test's own (orvex keeps its settings where it starts).
cd "$work"
[ "$(command -v orvex-cli)" = /usr/bin/orvex-cli ] || fail "orvex-cli is not /usr/bin/orvex-cli"
[ "$(orvex-cli --version)" = "orvex-cli $version" ] || fail "orvex-cli --version: $(orvex-cli --version)"
[ "$(orvex --version)" = "orvex $version" ] || fail "orvex --version: $(orvex --version)"
# Nothing of the build tree lies beside the installed programs: the renderer can only be found in
# its installed place.
[ ! -e /usr/bin/surfer ] || fail "/usr/bin/surfer exists"
[ -x /usr/libexec/orvex/surfer/Scripter/Scripter ] || fail "no installed renderer"

orvex-cli simulate "$work/demo.prj" --seed 7 >/dev/null
orvex-cli section roof-floor "$work/demo.prj" --line 1 --gate-start 1000 --gate-end 10000 \
  --gate-count 24 --depth-coef 0.0632 --render >/dev/null
for made in demo_线0001_顶底板_1000_10000.grd demo_线0001_顶底板_1000_10000.svg; do
  [ -s "$work/$made" ] || fail "the installed renderer did not write $made"
done
[ "$(head -c 8 "$work/demo_线0001_顶底板_1000_10000.png" | od -An -tx1 | tr -d ' \n')" = \
  89504e470d0a1a0a ] || fail "the section image is no PNG"

# The report of a line, without a display, its sections drawn by the installed renderer.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM orvex-cli report "$work/demo.prj" --line 1 \
  --gate-start 1000 --gate-end 10000 --gate-count 12 --depth-coef 0.0632 --ramp-us 0 \
  -o "$work/report.pdf" >/dev/null || fail "orvex-cli report"
[ "$(head -c 5 "$work/report.pdf")" = "%PDF-" ] || fail "the report is no PDF"

# The desktop program comes up offscreen on the project and ends once it is loaded.
QT_QPA_PLATFORM=offscreen ORVEX_QUIT_AFTER_LOAD=1 timeout 60 orvex "$work/demo.prj" \
  >"$work/orvex.log" 2>&1 || { cat "$work/orvex.log" >&2; fail "orvex did not load the project"; }

# The menu entry, the icon, the manual pages, the completion.
desktop-file-validate /usr/share/applications/orvex.desktop || fail "desktop-file-validate"
for file in /usr/share/icons/hicolor/scalable/apps/orvex.svg \
  /usr/share/icons/hicolor/48x48/apps/orvex.png /usr/share/man/man1/orvex.1.gz \
  /usr/share/man/man1/orvex-cli.1.gz /usr/share/bash-completion/completions/orvex-cli; do
  [ -s "$file" ] || fail "$file is missing"
done
zcat /usr/share/man/man1/orvex-cli.1.gz | grep -q "orvex-cli $version" || fail "orvex-cli's manual page"

# The project file's type comes from its first bytes, whatever its name; a .prj of another
# program is not taken for one.
cp "$work/demo.prj" "$work/survey.dat"
printf 'PROJCS["WGS 84"]' >"$work/other.prj"
type_of() { gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'; }
for file in demo.prj survey.dat; do
  [ "$(type_of "$work/$file")" = application/x-orvex-project ] ||
    fail "$file is $(type_of "$work/$file"), not application/x-orvex-project"
done
[ "$(type_of "$work/other.prj")" != application/x-orvex-project ] || fail "other.prj taken for a project"

echo "== removing the package"
installed=0
apt_get remove -y orvex >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get remove failed"; }
[ ! -e /usr/bin/orvex ] && [ ! -e /usr/libexec/orvex ] && [ ! -e /usr/share/applications/orvex.desktop ] ||
  fail "files left after removal"
echo "package test: passed"
