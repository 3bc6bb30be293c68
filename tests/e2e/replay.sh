#!/usr/bin/env bash
# The replay tool end to end: argument errors, an empty script, and the same
# seed and script giving the same trace.
set -uo pipefail
replay="$(realpath "$2")"
source_dir="$(realpath "$3")"
. "$(dirname "$0")/lib.bash"
cd "$e2e_work"
ln -s "$source_dir/Media" Media

"$replay" --seed 1 --input /nonexistent --trace t.txt 2>/dev/null; [ $? -eq 2 ] || fail "missing script not refused"
"$replay" --seed -1 --input /dev/null --trace t.txt 2>/dev/null; [ $? -eq 2 ] || fail "negative seed not refused"
"$replay" --seed 2147483648 --input /dev/null --trace t.txt 2>/dev/null; [ $? -eq 2 ] || fail "seed of 2^31 not refused"
printf '1 2\n' > bad.txt
"$replay" --seed 1 --input bad.txt --trace t.txt 2>/dev/null; [ $? -eq 2 ] || fail "bad script line not refused"

# Only a regular file of sane size is a script; each of these is refused
# with status 2 and a message, and nothing is played.
printf '0 0 0 4611686018427387904\n%.0s' 1 2 3 4 > wraps.txt
mkdir folder.txt
mkfifo fifo.txt
truncate -s $(( (64 << 20) + 1 )) huge.txt
for input in wraps.txt folder.txt fifo.txt huge.txt /dev/zero; do
    timeout 10 "$replay" --seed 1 --input "$input" --trace t.txt 2>err.txt
    status=$?
    [ $status -eq 2 ] || fail "$input: status $status, not 2"
    [ -s err.txt ] || fail "$input: refused without a message"
    [ ! -e score.dat ] || fail "$input: a play-through ran"
done

# An empty script: the window is closed at once, no play-through starts.
: > empty.txt
"$replay" --seed 5 --input empty.txt --trace empty.trace || fail "empty script did not exit 0"
[ -f empty.trace ] && [ ! -s empty.trace ] || fail "empty script wrote a trace"
[ ! -e score.dat ] || fail "empty script played a play-through"

# Click about, end placement, then idle; the script ends mid-battle.
cat > play.txt <<'SCRIPT'
# frame-by-frame mouse
0 400 300 5
1 400 300 2
0 400 300 3
1 280 280 2
0 280 280 3
2 100 100 2
0 300 290 3
1 300 290 2
0 300 290 400
SCRIPT
"$replay" --seed 42 --input play.txt --trace a.trace || fail "replay a failed"
rm -f score.dat
"$replay" --seed 42 --input play.txt --trace b.trace || fail "replay b failed"
cmp -s a.trace b.trace || { diff a.trace b.trace | head -5; fail "same seed and script gave different traces"; }
frames=$(grep -c '^F ' a.trace)
[ "$frames" -eq 422 ] || fail "expected 422 frame records, got $frames"
[ "$(grep '^F ' a.trace | tail -1)" = "F 421" ] || fail "last frame record is not F 421"
[ -f score.dat ] && [ "$(stat -c %s score.dat)" -eq 60 ] || fail "the play-through cut short by the script's end did not write a 60-byte score.dat"
# The language: --language, or the recording's header, --language winning.
"$replay" --seed 1 --language fr --input /dev/null --trace t.txt 2>err.txt
[ $? -eq 2 ] && grep -q -- '--language takes ja or en' err.txt || fail "--language fr not refused"
# Into the placement question: a left click on the field, then nothing.
for language in "" ja en; do
    printf '# vantrelle-recording 1 seed 3%s\n0 400 300 2\n1 400 300 1\n0 400 300 3\n' \
        "${language:+ language $language}" > "lang-$language.rec"
done
question() { grep -m 1 '^T 40 [0-9]* 200 ' "$1" | cut -d ' ' -f 3-; }
rm -f score.dat
"$replay" --input lang-.rec --trace old.trace || fail "a recording without a language failed"
[ "$(question old.trace)" = "80 200 0 0 0 ここにオブジェクトを設置しますか？" ] ||
    fail "a recording without a language is not in Japanese: $(question old.trace)"
"$replay" --input lang-ja.rec --trace ja.trace && cmp -s old.trace ja.trace ||
    fail "a recording in ja is not the same game as one that names no language"
"$replay" --input lang-en.rec --trace en.trace || fail "a recording in English failed"
[ "$(question en.trace)" = "190 200 0 0 0 Place an object here?" ] ||
    fail "a recording in English is not replayed in English: $(question en.trace)"
"$replay" --language ja --input lang-en.rec --trace override.trace && cmp -s old.trace override.trace ||
    fail "--language ja does not win over the recording's language"
printf '# vantrelle-recording 1 seed 3 language xx\n0 0 0 1\n' > lang-xx.rec
rm -f score.dat
"$replay" --input lang-xx.rec --trace t.txt 2>err.txt
[ $? -eq 2 ] && grep -q "played in 'xx'" err.txt || fail "a recording in an unknown language not refused: $(cat err.txt)"
[ ! -e score.dat ] || fail "a refused recording played"

echo "$e2e_name: ok"
