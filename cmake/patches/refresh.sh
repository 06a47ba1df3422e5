#!/usr/bin/env bash
# Writes every patch of this folder anew against a JUCE modules folder and an fst header folder
# (the installed ones unless told otherwise), so that the series applies where it says: no fuzz,
# no offset. The patches are taken in the order of their names, each against the files as the
# patches before it leave them (the originals read with LF line ends, as the configure run reads
# them). Each keeps its header (the lines up to the one that is `---`) and gets a new diff of
# every file it corrects, in the order it names them.
#
# A patch that no longer applies exactly (its context changed; GNU patch with no fuzz) stops the
# run, naming it and what patch said, and nothing is written: the files it corrects, as the
# patches before it leave them, are copied to a folder of their own in the temporary folder, which
# the message names, for correcting it by hand. Otherwise only the patches whose text changes are
# written, and the written series is applied once more to check that it applies with no offset.
# The run's own work folder is removed however the run ends.
#
# With --check, nothing is written: the run fails when a patch does not apply or applies only at
# an offset.
#
# Usage: refresh.sh [--juce <modules folder>] [--fst <fst folder>] [--patches <folder>] [--check]
set -euo pipefail
export LC_ALL=C

juce=/usr/share/juce/modules
fst=/usr/include/pluginterfaces/fst
patches=$(cd "$(dirname "$0")" && pwd)
check=0

usage() {
    sed -n 's/^# Usage: //p' "$0"
}

while [ $# -gt 0 ]; do
    case $1 in
        --juce) juce=${2:?--juce needs a folder}; shift 2 ;;
        --fst) fst=${2:?--fst needs a folder}; shift 2 ;;
        --patches) patches=${2:?--patches needs a folder}; shift 2 ;;
        --check) check=1; shift ;;
        -h | --help) usage; exit 0 ;;
        *) echo "refresh.sh: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
    esac
done

fail() {
    echo "refresh.sh: $*" >&2
    exit 1
}

for tool in patch diff; do
    command -v "$tool" > /dev/null || fail "'$tool' was not found (package $tool)"
done

# The folders as absolute paths, taken before anything changes folder: patch reads its input from
# the folder it works in.
absolute() {
    case $1 in
        /*) echo "$1" ;;
        *) echo "$PWD/$1" ;;
    esac
}
juce=$(absolute "$juce")
fst=$(absolute "$fst")
patches=$(absolute "$patches")

work=$(mktemp -d "${TMPDIR:-/tmp}/patch-refresh.XXXXXX")
trap 'rm -rf "$work"' EXIT
work=$(absolute "$work")

# The folder a root of the patches' file names stands for.
root_folder() {
    case $1 in
        juce) echo "$juce" ;;
        fst) echo "$fst" ;;
        *) return 1 ;;
    esac
}

shopt -s nullglob
series=("$patches"/*.patch)
[ ${#series[@]} -gt 0 ] || fail "no patches in $patches"

# Applies the series in `series` to fresh copies of the originals. Each patch's new text goes to
# $work/new/<name>; the names of the patches that applied at an offset are left in `moved`.
apply_series() {
    rm -rf "$work/tree" "$work/new"
    mkdir -p "$work/tree" "$work/new"
    moved=()
    local p name out f status
    for p in "${series[@]}"; do
        name=${p##*/}
        [[ $name =~ ^[0-9][0-9][0-9]- ]] ||
            fail "$name is not named NNN-<what it corrects>-<subject>.patch: the patches apply in the order of their numbers"

        # Its header ends at the first line `---`, before its diff; the files it corrects are
        # taken each once, in the order it names them.
        local line header_ended=0 in_diff=0
        local -a files=()
        while IFS= read -r line; do
            if [ "$line" = "---" ] && [ $in_diff = 0 ]; then
                header_ended=1
            elif [[ $line == "--- "* ]]; then
                in_diff=1
            elif [[ $line == "+++ b/"* ]]; then
                f=${line#+++ b/}
                f=${f%%$'\t'*}
                [[ " ${files[*]-} " == *" $f "* ]] || files+=("$f")
            fi
        done < "$p"
        [ $header_ended = 1 ] || fail "$name: no line '---' ends its header before its diff"
        [ ${#files[@]} -gt 0 ] || fail "$name holds no diff naming b/<root>/<path>"

        rm -rf "$work/a" "$work/b"
        for f in "${files[@]}"; do
            if [ ! -f "$work/tree/$f" ]; then
                local folder
                folder=$(root_folder "${f%%/*}") || fail "$name: '${f%%/*}' in $f is not a known root (juce, fst)"
                [ -f "$folder/${f#*/}" ] || fail "$name: $folder/${f#*/} was not found"
                mkdir -p "$work/tree/${f%/*}"
                tr -d '\r' < "$folder/${f#*/}" > "$work/tree/$f"
            fi
            mkdir -p "$work/a/${f%/*}"
            cp "$work/tree/$f" "$work/a/$f"
        done
        cp -r "$work/a" "$work/b"

        if ! out=$(patch --force --fuzz=0 --strip=1 --no-backup-if-mismatch --reject-file=- \
                         --directory="$work/b" --input="$p" 2>&1); then
            local kept
            kept=$(mktemp -d "${TMPDIR:-/tmp}/patch-refresh-${name%.patch}.XXXXXX") && kept=$(absolute "$kept") &&
                cp -r "$work/a/." "$kept" ||
                kept="(they could not be copied)"
            fail "$name no longer applies exactly to the files as the patches before it leave them:
$out
Nothing was written. Those files are in $kept: correct the patch against them (cmake/patches/README.md), then run this again, and remove that folder."
        fi
        if [[ $out == *offset* || $out == *fuzz* ]]; then
            moved+=("$name")
            echo "$name:"
            sed 's/^/    /' <<< "$out"
        fi

        sed '/^---$/q' "$p" > "$work/new/$name"
        for f in "${files[@]}"; do
            status=0
            (cd "$work" && diff -up --label "a/$f" --label "b/$f" "a/$f" "b/$f") >> "$work/new/$name" || status=$?
            # diff exits 1 when the files differ, as they do for every file a patch corrects.
            case $status in
                1) ;;
                0) fail "$name changes nothing in $f" ;;
                *) fail "diff failed on $f (exit $status)" ;;
            esac
            cp "$work/b/$f" "$work/tree/$f"
        done
    done
}

apply_series

if [ "$check" = 1 ]; then
    [ ${#moved[@]} = 0 ] || fail "applied only at an offset: ${moved[*]}; run cmake/patches/refresh.sh to write them anew"
    echo "Every patch applies where it says."
    exit 0
fi

written=0
for p in "${series[@]}"; do
    name=${p##*/}
    if ! cmp -s "$p" "$work/new/$name"; then
        cp "$work/new/$name" "$p"
        echo "Written anew: $name"
        written=$((written + 1))
    fi
done
echo "$written of ${#series[@]} patches written anew."

# The written series, applied again, must apply where it says.
apply_series > /dev/null
[ ${#moved[@]} = 0 ] || fail "written anew, these still apply only at an offset: ${moved[*]}"
