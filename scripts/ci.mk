# The steps of CI, run by scripts/test.sh (make -f scripts/ci.mk -j -k --output-sync=target) once
# its set-up step has installed what the first build needs, make among it. Each target is one
# step; its prerequisites are the steps it needs ended first, and make starts it as soon as they
# have, beside whatever else is running then. A failed step stops only the steps that need it.
#
# apt installs one set of packages at a time, so the steps that install form a chain, and every
# step whose scripts run scripts/setup.sh comes after the one installing its packages: setup.sh
# then installs nothing. Both installs run while the first build compiles.

step = @bash scripts/ci-step.sh $@

.PHONY: all install-test-tools install-later build-linux test-linux sanitizers tidy windows-build \
  wine-prefix windows-tidy packages fuzz windows-tests
all: test-linux sanitizers tidy packages fuzz windows-tests

install-test-tools:
	$(step) 'setup: the tools the tests run' 'bash scripts/setup.sh'

install-later: install-test-tools
	$(step) 'setup: the packages of the Windows build, the clang tree and the packaging' \
	  'TARVO_SETUP_WINDOWS=1 TARVO_SETUP_PACKAGING=1 TARVO_SETUP_FUZZ=1 bash scripts/setup.sh'

# The tree the .deb is made from, with the tests and benchmarks beside the program: the tests run
# on the very program that is packaged, and it is compiled once.
build-linux:
	$(step) 'Linux: build' 'TARVO_SETUP_TESTS=0 TARVO_PKG_TREE=build bash scripts/package.sh --configure \
	  -DBUILD_TESTING=ON -DTARVO_BENCHMARKS=ON; cmake --build build -j"$$(nproc)"'

test-linux: build-linux install-test-tools
	$(step) 'Linux: tests' 'cd build && ctest --output-on-failure -j2'

# The suite again in the clang tree of the fuzz targets (AddressSanitizer, UndefinedBehaviorSanitizer
# and leak checks), built once for both. faketime is preloaded by the end-to-end tests; ASan must
# not insist on coming first.
sanitizers: install-later
	$(step) 'build and test with sanitizers (clang, the fuzz tree)' 'bash scripts/fuzz.sh --build-only; \
	  cd build-fuzz; ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j2'

tidy: install-test-tools
	$(step) 'clang-tidy' 'bash scripts/tidy.sh'

# The Windows libraries come from TARVO_WIN_DEPS when it is set (a cache that outlives the tree).
windows-build: install-later
	$(step) 'Windows: libraries, program and unit tests built' 'TARVO_WIN_TESTS=ON bash scripts/build-windows.sh'

# Made beside the Windows build, which mostly waits; the package check, the first to run a program
# under Wine, would otherwise wait for it. Not a failure of its own: each user of the prefix makes
# it when it is not there.
wine-prefix: install-later
	-$(step) 'Wine prefix made' 'source scripts/windows-wine.sh; windows_wine_start; windows_wine_stop'

windows-tidy: windows-build
	$(step) 'clang-tidy, Windows platform layer' 'bash scripts/tidy.sh --windows'

# The .deb of the tested tree, and the zip of the Windows build's program; the check runs that
# program under Wine.
packages: test-linux windows-build wine-prefix install-later
	$(step) 'packages: built, then unpacked and used as a user would' \
	  'TARVO_PKG_TREE=build bash scripts/package.sh; bash tests/package/check.sh'

# In the sanitizers' tree. The fuzzers run for a fixed time, so they come after every other step
# but the tests under Wine, which mostly wait (for Wine, and for the program's own pauses, which no
# fake clock reaches there).
fuzz: sanitizers tidy packages windows-tidy
	$(step) 'fuzzing' 'bash scripts/fuzz.sh'

# In the Wine prefix of the package check, whose server these tests end as they start; and after
# the Windows clang-tidy, which reads the Windows build's tree that these configure again.
windows-tests: windows-tidy packages
	$(step) 'Windows: unit tests and the dialogue under Wine' 'bash scripts/test-windows.sh'
