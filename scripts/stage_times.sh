# Times the stages of a script: `stage NAME command...` runs the command and
# notes its wall time and the CPU time of every process it ran (user and
# system, their children included); `stage_report`, set as the EXIT trap,
# prints the table, with the stage that failed, if one did.
# The command runs under the caller's errexit: a failing stage ends the script.

stage_rows=()
stage_started=$(date +%s.%N)
stage_name=""

# The user and system CPU seconds of the script's finished children (read
# from /proc, since `times` in a subshell would count the subshell's own).
stage_clock_ticks=$(getconf CLK_TCK)
stage_children_cpu() {
    sed 's/^.*) //' "/proc/$$/stat" | awk -v hz="$stage_clock_ticks" '{ printf "%.2f %.2f\n", $14 / hz, $15 / hz }'
}

# A row of the table: name, then wall, user, system and CPU seconds.
stage_row() {
    awk -v n="$1" -v w="$2" -v u="$3" -v s="$4" -v note="$5" \
        'BEGIN { printf "%-24s %9.1f %9.1f %9.1f %9.1f%s\n", n, w, u, s, u + s, note }'
}

# The row of the stage now running, from its start to now.
stage_close() {
    local end user sys
    end=$(date +%s.%N)
    read -r user sys < <(stage_children_cpu)
    stage_rows+=("$(stage_row "$stage_name" "$(awk -v a="$end" -v b="$stage_start" 'BEGIN { print a - b }')" \
        "$(awk -v a="$user" -v b="$stage_user" 'BEGIN { print a - b }')" \
        "$(awk -v a="$sys" -v b="$stage_sys" 'BEGIN { print a - b }')" "$1")")
    stage_name=""
}

stage() {
    stage_name=$1
    shift
    read -r stage_user stage_sys < <(stage_children_cpu)
    stage_start=$(date +%s.%N)
    "$@"
    stage_close ""
}

stage_report() {
    local status=$?
    local user sys
    [ -n "$stage_name" ] && stage_close "  (failed)"
    read -r user sys < <(stage_children_cpu)
    {
        echo
        echo "Stage times in seconds (CPU: user + system of every process the stage ran):"
        printf '%-24s %9s %9s %9s %9s\n' stage wall user system CPU
        printf '%s\n' "${stage_rows[@]}"
        stage_row "whole command" "$(awk -v a="$(date +%s.%N)" -v b="$stage_started" 'BEGIN { print a - b }')" \
            "$user" "$sys" ""
        echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
    } >&2
    return "$status"
}
