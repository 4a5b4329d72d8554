# Sourced by the figure scripts that drive the real program under Xvfb
# (system-end-figures.sh, noisy-line-figures.sh): rm9 started in a home of its
# own with COM1 on a given device, chosen in the port list by clicks on the
# main window's fixed control positions. Uses $build (the build folder).

# start_rm9_on_com1 HOME DEVICE: rm9 under xcb with its start folder, home and
# XDG folders in HOME, COM1 mapped to DEVICE and typed into the port list.
# Sets rm9_pid (a child of this shell, for wait) and rm9_window.
start_rm9_on_com1() {
    local home=$1 device=$2
    mkdir -p "$home"/{start,home,data,config,cache}
    (cd "$home/start" && exec env QT_QPA_PLATFORM=xcb HOME="$home/home" XDG_DATA_HOME="$home/data" \
        XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
        "$build/src/app/rm9" --port "COM1=$device" >/dev/null 2>&1) &
    rm9_pid=$!
    rm9_window=$(xdotool search --sync --onlyvisible --name "Ривомер" | head -1)
    sleep 0.5
    xdotool mousemove --window "$rm9_window" 35 14 click --repeat 3 1 type --delay 20 "COM1"
    xdotool key Return
    sleep 0.3
}
