# scripts/run's entry for ChipIdTool, the chip-ID program.
# Sourced by scripts/run; see scripts/run for what an entry sets.

# One simulated key when no real key is attached: its chip ID shows at start.
keysim_options=(--keys 1)
