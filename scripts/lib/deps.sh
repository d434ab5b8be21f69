# Sourced by the scripts: installs the Debian packages of scripts/packages.txt that are missing.
# As root it runs apt-get; otherwise it prints the install line and stops.

vormelo_missing_packages() {
    local list="$1" pkg missing=()
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done <"$list"
    echo "${missing[@]}"
}

vormelo_install_packages() {
    local list="$1" missing
    missing="$(vormelo_missing_packages "$list")"
    [[ -z "$missing" ]] && return 0
    if [[ "$(id -u)" != 0 ]]; then
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get install -y $missing" >&2
        exit 1
    fi
    echo "Installing: $missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing >/dev/null
}
