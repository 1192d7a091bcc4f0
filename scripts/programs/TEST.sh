# scripts/run's entry for TEST, the key inspection program.
# Sourced by scripts/run; see scripts/run for what an entry sets.

# Exactly one simulated key when no real key is attached: the program refuses to
# work with none or several. The dialog shows its six answers at once.
keysim_options=(--keys 1)
