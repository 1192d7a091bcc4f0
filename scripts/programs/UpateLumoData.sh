# scripts/run's entry for UpateLumoData, the remote data update program.
# Sourced by scripts/run; see scripts/run for what an entry sets.

# Built besides the program: the writer of update files for simulated keys.
program_targets=(lumo-make-update-file)
# One simulated key when no real key is attached: the program refuses two.
keysim_options=(--keys 1)

# With the simulated key served: an update file made for it, kept under the build
# folder (the key's chip ID is the same on the next run).
prepare_simulated_keys() {
  local file="$PWD/$kept/update-key0.dat"
  "$build/bin/lumo-make-update-file" --out "$file" --key 0 --bin-size 1000
  echo "update file for simulated key 0: $file (choose it with \"浏览...\" and press \"更新\")"
}
