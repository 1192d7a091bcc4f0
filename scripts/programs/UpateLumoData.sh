# scripts/run's entry for UpateLumoData, the remote data update program.
# Sourced by scripts/run; see scripts/run for what an entry sets.

# Built besides the program: the writer of update files for simulated keys.
program_targets=(lumo-make-update-file)
# One simulated key when no real key is attached.
keysim_options=(--keys 1)

# With the simulated key served: an update file made for it (its path is printed;
# choose it with "浏览..." and press "更新").
prepare_simulated_keys() {
  "$build/bin/lumo-make-update-file" --out "$simdir/update-key0.dat" --key 0 --bin-size 1000
}
