# Sourced by packaging/clean-build and packaging/systemd-trial: a minimal
# Debian of this machine's release (debootstrap's minbase: the packages of
# priority required, and apt), made once in build-minbase/ and copied for
# each use, and commands run in such a copy with systemd-nspawn.  Needs
# root.

# Makes build-minbase/<codename> unless it is there already, and prints
# its path.
vandrell_minbase() {
  local codename base log try
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  base=$PWD/build-minbase/$codename
  log=$PWD/build-minbase/$codename.log
  if [ ! -f "$base/.complete" ]; then
    rm -rf "$base"
    mkdir -p "$(dirname "$base")"
    echo "debootstrap: a minimal Debian $codename in $base ..." >&2
    # Three tries: a mirror that drops a connection costs a retry, not the run.
    for try in 1 2 3; do
      debootstrap --variant=minbase "$codename" "$base" \
        http://deb.debian.org/debian >"$log" 2>&1 && break
      if [ "$try" -eq 3 ]; then
        tail -20 "$log" >&2
        return 1
      fi
      echo "debootstrap failed (try $try of 3); trying again ..." >&2
      rm -rf "$base"
      sleep 10
    done
    touch "$base/.complete"
  fi
  echo "$base"
}

# Makes ROOT a fresh copy of the minimal Debian.
vandrell_minbase_copy() {
  local root=$1 base
  base=$(vandrell_minbase) || return 1
  rm -rf "$root"
  mkdir -p "$(dirname "$root")"
  cp -a "$base" "$root"
  rm -f "$root/.complete"
}

# Runs a command in the copy ROOT (not booted), standard input closed.
vandrell_in_root() {
  local root=$1
  shift
  systemd-nspawn --quiet --register=no --keep-unit -D "$root" "$@" </dev/null
}
