# Where the controls are, in pixels of each window's client area: the one list of them that
# the scripts driving the real program click by. Sourced by the end-to-end tests, the kill
# test and scripts/screenshots.sh.

# The main window.
player_button() { echo $((8 + 48 * ($1 - 1) + 16)) 24; } # player_button 1..8
name_box="72 69"
strength_button="72 136"
weakness_button="72 176"
power_button="72 216"
save_button="72 260"
change_button="520 168"
option() { echo 173 $((48 + 56 + 24 * $1 + 8)); } # option 0..6

# The picture chooser.
load_button="380 32"
cancel_button="385 166"
first_file="200 13" # the file list's first entry
