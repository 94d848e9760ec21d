#!/usr/bin/env bash
# Fails when a file includes a header of a higher layer, or includes SDL outside platform/.
# Every library shares the include root, so a stray include links fine as long as the
# program happens to pull the higher layer in too; only this check catches it.
#   platform -> base -> graphics, sound -> framework -> engine -> game
# tests/<layer>/ and bench/<layer>/ belong to the layer they mirror; a tool (and its tests)
# belongs to the layer tools/CMakeLists.txt links it with. Tests may use SDL to stand in for
# the system's input and windows; everything else reaches SDL through platform/.
set -euo pipefail
cd "$(dirname "$0")/.."

# "name=layer ..." for the tools that link more than the support layer.
tools=$(sed -n 's/^set(BW_TOOL_LAYER_\([^ ]*\) \([a-z]*\))$/\1=\2/p' tools/CMakeLists.txt | tr '\n' ' ')

git ls-files -z --cached --others --exclude-standard -- '*.h' '*.hpp' '*.c' '*.cpp' |
    xargs -0 grep -H -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' |
    awk -v tools="$tools" '
    BEGIN {
        split("platform=0 base=1 graphics=2 sound=2 framework=3 engine=4 game=5", pairs, " ")
        for (i in pairs) { split(pairs[i], kv, "="); rank[kv[1]] = kv[2] }
        n = split(tools, pairs, " ")
        for (i = 1; i <= n; i++) { split(pairs[i], kv, "="); toolLayer[kv[1]] = kv[2] }
        failures = 0
    }
    function tool(name) { return (name in toolLayer) ? toolLayer[name] : "base" }
    # The layer a path (a file, or an included header) belongs to; "" for the rest.
    function layerOf(path,    part) {
        split(path, part, "/")
        if (part[1] == "tests" || part[1] == "bench") {
            if (part[2] == "tools") return tool(part[3])
            return (part[2] in rank) ? part[2] : ""
        }
        if (part[1] == "tools") return tool(part[2])
        return (part[1] in rank) ? part[1] : ""
    }
    {
        # file:line:text; file names here hold no colon.
        file = $0; sub(/:.*/, "", file)
        rest = substr($0, length(file) + 2)
        line = rest; sub(/:.*/, "", line)
        text = substr(rest, length(line) + 2)
        layer = layerOf(file)
        if (layer == "") next
        match(text, /[<"][^">]*[">]/)
        if (RSTART == 0) next
        quote = substr(text, RSTART, 1)
        header = substr(text, RSTART + 1, RLENGTH - 2)
        if (header ~ /^SDL/) {
            if (layer != "platform" && file !~ /^tests\//) {
                printf "%s:%s: includes <%s>: SDL is called only inside platform/\n", file, line, header > "/dev/stderr"
                failures++
            }
            next
        }
        if (quote != "\"") next
        target = layerOf(header)
        if (target == "" || target == layer) next
        if (rank[target] >= rank[layer]) {
            printf "%s:%s: includes \"%s\" of the layer %s, which %s may not use\n", file, line, header, target, layer > "/dev/stderr"
            failures++
        }
    }
    END {
        if (failures > 0) {
            printf "check-layers: %d include(s) break the layers (docs/conventions.md)\n", failures > "/dev/stderr"
            exit 1
        }
    }'
