#!/usr/bin/env bash
# The random play-through scripts do what they are meant to: the same seed
# gives the same script, and each play-through's purchases, battle, result
# screen and high-score step begin on the frames the generator planned.
set -uo pipefail
replay="$(realpath "$2")"
source_dir="$(realpath "$3")"
. "$(dirname "$0")/lib.bash"
cd "$e2e_work"
ln -s "$source_dir/Media" Media

generator="$source_dir/tools/random_script.py"
cmp -s <(/usr/bin/python3 "$generator" --seed 7 --close random) \
       <(/usr/bin/python3 "$generator" --seed 7 --close random) ||
    fail "the same seed gave two scripts"

/usr/bin/python3 - "$replay" "$source_dir/tools" <<'PY'
import os, subprocess, sys
replay, tools = sys.argv[1], sys.argv[2]
sys.path.insert(0, tools)
import random_script

def texts_by_frame(path):
    texts, frame = {}, -1
    with open(path, encoding="utf-8") as trace:
        for line in trace:
            if line.startswith("F "):
                frame = int(line[2:])
            elif line.startswith("T "):
                texts.setdefault(frame, []).append(line.rstrip("\n").split(" ", 7)[7])
    return texts

failures = []
# Seeds 1 and 13 play two play-throughs; between them the three seeds meet
# both notices and slay enemies.
for seed in (1, 6, 13):
    script, plan = random_script.generate(seed, "end")
    with open("s.txt", "w") as out:
        out.write("\n".join(script.lines(plan["frames"])) + "\n")
    if os.path.exists("score.dat"):
        os.remove("score.dat")
    subprocess.run([replay, "--seed", str(seed), "--input", "s.txt", "--trace", "t.txt"],
                   check=True)
    texts = texts_by_frame("t.txt")

    def expect(frame, text, what):
        if text not in texts.get(frame, []):
            failures.append(f"seed {seed}: {what}: no {text!r} in frame {frame}: "
                            f"{texts.get(frame)}")

    for p in plan["playthroughs"]:
        for frame, money in p["purchases"]:
            expect(frame + 1, "オブジェクトが建築されました。", "purchase")
            expect(frame + 1, "Money %6d" % money, "money after the purchase")
        expect(p["battle"], "Money %6d" % p["money_after_placement"], "first battle frame")
        if not any(t.startswith("EnemySlain") for t in texts.get(p["battle"] + 1799, [])):
            failures.append(f"seed {seed}: frame {p['battle'] + 1799} is not a battle frame")
        expect(p["result"], "SCORE", "first result frame")
        if "SCORE" in texts.get(p["result"] - 1, []):
            failures.append(f"seed {seed}: the result screen began before frame {p['result']}")
        if not any(t.startswith("ES ") or t.startswith("データ") for t in texts.get(p["scores"], [])):
            failures.append(f"seed {seed}: frame {p['scores']} is not the high-score step")
if failures:
    print("\n".join(failures), file=sys.stderr)
    sys.exit(1)
PY
[ $? -eq 0 ] || fail "a random script did not play as planned"
echo "random_script: all checks passed"
