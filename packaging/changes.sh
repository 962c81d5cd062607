# Sourced by the packaging checks: reads a .changes file, the list of
# packages that one dpkg-buildpackage run made.

# Prints FIELD of the .changes file CHANGES (Version, Architecture, ...).
vandrell_changes_field() {
  sed -n "s/^$2: //p" "$1"
}

# Prints the full paths of the files that CHANGES lists in its Files:
# field, one a line; a .dsc file's, given instead, are its tarballs.
vandrell_changes_files() {
  local dir
  dir=$(dirname "$(realpath "$1")")
  sed -n '/^Files:/,/^[^ ]/s/^ .* \([^ ]*\)$/\1/p' "$1" |
    while read -r file; do echo "$dir/$file"; done
}

# Fills the associative array named NAME with the binary packages (.deb)
# of CHANGES by package name: NAME[vandrell]=/path/vandrell_..._amd64.deb.
# Fails unless both vandrell and vandrell-view are there.
vandrell_changes_debs() {
  local -n debs_by_name=$2
  local file base package
  while read -r file; do
    base=$(basename "$file")
    [[ $base == *.deb ]] && debs_by_name[${base%%_*}]=$file
  done < <(vandrell_changes_files "$1")
  for package in vandrell vandrell-view; do
    if [ ! -f "${debs_by_name[$package]:-}" ]; then
      echo "no $package package in $1" >&2
      return 1
    fi
  done
}
