#!/usr/bin/env bash
# Writing the patches anew against a changed JUCE (cmake/patches/refresh.sh), on copies of the
# originals with lines added above the hunks of three files (the VST2 wrapper, corrected by a
# series of patches, and the second file of each patch that corrects two) and of the project's
# patches that correct them.
# - The refreshed series applies with no offset and no fuzz, each patch keeps its header and
#   every file it names, and the corrected files are those of the old series on the old
#   originals with the same lines added.
# - --check tells a series that applies only at an offset from one that applies where it says.
# - A patch whose context changed stops the run, naming it, and no patch is written; the files it
#   corrects, as the patches before it leave them, are handed over in a folder of their own.
# - Folders given relative to the current folder are read as such.
# - Each run leaves nothing else in the temporary folder.
#
# Usage: PatchRefreshTest.sh <refresh.sh> <patch folder> <JUCE modules folder> <fst folder> <work folder>
set -uo pipefail
export LC_ALL=C

refresh=$1
patches=$2
juce=$3
fst=$4
# A folder of this run's own, so that runs at once on one build do not meet; removed however the
# run ends.
dir=$(mktemp -d "$5/patch-refresh-test.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
# The script's temporary folder, watched.
export TMPDIR=$dir/tmp
mkdir "$TMPDIR"

failures=0
failed() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# The temporary folder holds nothing after a run ($1 names it).
left_nothing() {
    local left
    left=$(ls -A "$TMPDIR")
    [ -z "$left" ] || failed "$1 left in the temporary folder: $left"
    rm -rf "${TMPDIR:?}"/*
}

wrapper=juce/juce_audio_plugin_client/VST/juce_VST_Wrapper.cpp
# Lines added above every hunk, in each file: how many.
declare -A added=([$wrapper]=3 [juce/juce_core/text/juce_String.cpp]=5 [juce/juce_gui_basics/commands/juce_KeyPressMappingSet.cpp]=2)

# The files each patch names (b/<root>/<path>), in order.
named() {
    sed -n 's|^+++ b/\([^	]*\).*|\1|p' "$1"
}

# The project's patches that correct those files, with all they correct, in a folder of their
# own: the series the script is run on.
mkdir -p "$dir/project"
for p in "$patches"/*.patch; do
    for n in "${!added[@]}"; do
        grep -q -x -F -e "+++ b/$n" "$p" && cp "$p" "$dir/project/" && break
    done
done
patches=$dir/project
series=("$patches"/*.patch)
mapfile -t names < <(for p in "${series[@]}"; do named "$p"; done | awk '!seen[$0]++')

root_folder() {
    case $1 in
        juce) echo "$juce" ;;
        fst) echo "$fst" ;;
    esac
}

# A copy of the originals in $1, as installed (CRLF line ends and all).
copy_originals() {
    local n
    for n in "${names[@]}"; do
        mkdir -p "$1/${n%/*}"
        cp "$(root_folder "${n%%/*}")/${n#*/}" "$1/$n"
    done
}

# Adds lines after the first line of each file of `added` in the tree $1, with the file's own
# line ends.
add_lines() {
    local n
    for n in "${!added[@]}"; do
        awk -v count="${added[$n]}" '{ print } NR == 1 { end = sub(/\r$/, "") ? "\r" : ""; for (i = 1; i <= count; ++i) printf "// a line of a newer release %d%s\n", i, end }' \
            "$1/$n" > "$1/$n.new" && mv "$1/$n.new" "$1/$n"
    done
}

# Applies the patches of folder $2 in order to LF copies of the tree $1, leaving the corrected
# files in $3 and what patch said in $3.log; fails at the first patch that does not apply.
apply_series() {
    local n p
    rm -rf "$3"
    for n in "${names[@]}"; do
        mkdir -p "$3/${n%/*}"
        tr -d '\r' < "$1/$n" > "$3/$n"
    done
    : > "$3.log"
    for p in "$2"/*.patch; do
        patch --force --fuzz=0 --strip=1 --no-backup-if-mismatch --reject-file=- --directory="$3" --input="$p" >> "$3.log" 2>&1 ||
            return 1
    done
}

copy_originals "$dir/originals"
copy_originals "$dir/newer"
add_lines "$dir/newer"

# Written anew against the newer originals.
cp -r "$patches" "$dir/patches"
if ! bash "$refresh" --juce "$dir/newer/juce" --fst "$dir/newer/fst" --patches "$dir/patches" > "$dir/refresh.log" 2>&1; then
    failed "refresh.sh stopped on the newer originals: $(cat "$dir/refresh.log")"
fi
left_nothing "refresh.sh"
for p in "${series[@]}"; do
    name=${p##*/}
    cmp -s <(sed '/^---$/q' "$p") <(sed '/^---$/q' "$dir/patches/$name") || failed "$name lost its header"
    cmp -s <(named "$p") <(named "$dir/patches/$name") || failed "$name names other files: $(named "$dir/patches/$name" | tr '\n' ' ')"
done
if ! apply_series "$dir/newer" "$dir/patches" "$dir/refreshed"; then
    failed "the refreshed series does not apply to the newer originals: $(cat "$dir/refreshed.log")"
elif grep -E 'offset|fuzz' "$dir/refreshed.log"; then
    failed "the refreshed series applies only at an offset or with fuzz"
fi
apply_series "$dir/originals" "$patches" "$dir/corrected" || failed "the project's series does not apply to the installed originals"
add_lines "$dir/corrected"
diff -r -q "$dir/corrected" "$dir/refreshed" || failed "the refreshed series corrects the files otherwise than the old one"

# --check: the old series applies to the newer originals only at an offset; the refreshed one
# where it says.
if bash "$refresh" --check --juce "$dir/newer/juce" --fst "$dir/newer/fst" --patches "$patches" > "$dir/check.log" 2>&1; then
    failed "--check passed a series that applies only at an offset"
fi
bash "$refresh" --check --juce "$dir/newer/juce" --fst "$dir/newer/fst" --patches "$dir/patches" > "$dir/check.log" 2>&1 ||
    failed "--check failed the refreshed series: $(cat "$dir/check.log")"
left_nothing "--check"

# The same with every folder given relative to the current one: the series is written as with
# absolute folders, and --check passes it.
cp -r "$patches" "$dir/relative"
if ! (cd "$dir" && bash "$refresh" --juce newer/juce --fst newer/fst --patches relative) > "$dir/relative.log" 2>&1; then
    failed "refresh.sh failed with relative folders: $(cat "$dir/relative.log")"
fi
diff -r -q "$dir/patches" "$dir/relative" || failed "with relative folders the series was written otherwise"
(cd "$dir/newer" && bash "$refresh" --check --juce juce --fst ./fst --patches ../relative) > "$dir/relative.log" 2>&1 ||
    failed "--check failed with relative folders: $(cat "$dir/relative.log")"
left_nothing "refresh.sh with relative folders"

# A context line of the last patch to the wrapper changed (one found once in the wrapper and in
# no patch before it): the run stops there, names it, and writes nothing, not even the patches
# before it that it could refresh.
last=$(grep -l -F "+++ b/$wrapper" "${series[@]}" | tail -n 1)
before=()
for p in "${series[@]}"; do
    [ "$p" = "$last" ] && break
    before+=("$p")
done
tr -d '\r' < "$dir/originals/$wrapper" > "$dir/wrapper-lf"
line=""
while IFS= read -r candidate; do
    if [ -n "${candidate// /}" ] && [ "$(grep -c -x -F -e "$candidate" "$dir/wrapper-lf")" = 1 ] &&
        ! grep -q -F -e "$candidate" "${before[@]}"; then
        line=$candidate
        break
    fi
done < <(sed -n '/^@@/,$ s/^ //p' "$last")
if [ -z "$line" ]; then
    failed "no context line of ${last##*/} to change"
else
    cp -r "$patches" "$dir/unchanged"
    CHANGED="$line" awk '{ s = $0; sub(/\r$/, "", s) } s == ENVIRON["CHANGED"] { sub(/\r?$/, " // changed&") } { print }' \
        "$dir/newer/$wrapper" > "$dir/changed" && mv "$dir/changed" "$dir/newer/$wrapper"
    if bash "$refresh" --juce "$dir/newer/juce" --fst "$dir/newer/fst" --patches "$dir/unchanged" > "$dir/stop.log" 2>&1; then
        failed "refresh.sh went on past a patch whose context changed"
    elif ! grep -q -F "${last##*/} no longer applies" "$dir/stop.log"; then
        failed "refresh.sh stopped without naming ${last##*/}: $(cat "$dir/stop.log")"
    fi
    diff -r -q "$patches" "$dir/unchanged" || failed "refresh.sh wrote patches though it stopped"

    # What it hands over: the files that patch corrects as the patches before it leave them, in
    # the folder it names, and nothing else.
    handed=$(sed -n 's/^Nothing was written. Those files are in \(.*\): correct .*/\1/p' "$dir/stop.log")
    before_folder=$dir/before-last
    mkdir -p "$before_folder"
    for p in "${before[@]}"; do cp "$p" "$before_folder/"; done
    if [ -z "$handed" ] || [ "${handed%/*}" != "$TMPDIR" ] || [ ! -d "$handed" ]; then
        failed "refresh.sh named no folder of the temporary folder for the files to correct: $(cat "$dir/stop.log")"
    elif ! apply_series "$dir/newer" "$before_folder" "$dir/expected"; then
        failed "the patches before ${last##*/} do not apply to the changed originals: $(cat "$dir/expected.log")"
    else
        for n in $(named "$last"); do
            cmp -s "$dir/expected/$n" "$handed/$n" || failed "$n was not handed over as the patches before ${last##*/} leave it"
        done
        [ "$(ls -A "$TMPDIR")" = "${handed##*/}" ] || failed "refresh.sh left more than the files to correct: $(ls -A "$TMPDIR")"
    fi
    rm -rf "${TMPDIR:?}"/*
fi

if [ "$failures" = 0 ]; then
    echo "Patch refresh: every case ended as it should"
fi
[ "$failures" = 0 ]
