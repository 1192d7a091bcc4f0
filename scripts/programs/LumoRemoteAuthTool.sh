# scripts/run's entry for LumoRemoteAuthTool, the remote BIN update program.
# Sourced by scripts/run; see scripts/run for what an entry sets.

# Built besides the program: the tool that prints a simulated key's verification code.
program_targets=(lumo-verification-code)
# Two simulated keys when no real key is attached; key 1 (function number 255) is the
# one that accepts the code below, key 0 refuses it.
keysim_options=(--keys 2 --function 1=255)

# With the simulated keys served: a BIN file, and Setting.ini beside the program
# ($build/bin/Setting.ini, written anew on every run) naming key 1's verification
# code and that file, so both fields start filled: press "更新".
prepare_simulated_keys() {
  local bin="$PWD/$kept/update.bin"
  head -c 1000 /dev/urandom >"$bin"
  printf '[Auth]\r\nVerCode=%s\r\nBinFile=%s\r\n' \
    "$("$build/bin/lumo-verification-code" --key 1)" "$bin" >"$build/bin/Setting.ini"
  echo "BIN file $bin and $build/bin/Setting.ini written for simulated key 1"
}
