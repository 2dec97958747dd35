#!/usr/bin/env bash
# The readers as the running program holds them: the program before the reader had a
# program of its own (OLD_PROGRAM, whose readers are itself with --read-files) and this
# build's, taking turns on the end-to-end tests' desktop (tests/e2e/run.sh, which
# provides the X server and the helpers that hover the pie). Each start opens the pie of
# a hub with two shortcuts once, closes it, and takes the PSS of every reader, of the
# program, and of the whole tree by role.
#   bench/reader-in-program.sh OLD_PROGRAM [rounds]       (default: 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export READER_BENCH_OLD=${1:?usage: bench/reader-in-program.sh OLD_PROGRAM [rounds]}
export READER_BENCH_ROUNDS=${2:-3}
# run.sh runs the function named on its command line; BASH_ENV defines it first.
BASH_ENV=$root/bench/reader-in-program.functions "$root/tests/e2e/run.sh" measure_readers_in_program
