# scripts/run's entry for KeyInfoView, the chip-ID window of the key library.
# Sourced by scripts/run; see scripts/run for what an entry sets.

# One simulated key when no real key is attached; "获取锁的芯片ID号" shows its chip ID.
keysim_options=(--keys 1)
