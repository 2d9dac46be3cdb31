# Two commands for a newcomer on a fresh Debian 12 machine:
#   make run   installs what is missing, builds, starts the settings program
#   make test  installs what is missing, builds, runs every test
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: run test deps configure build walk-asan

deps:
	./tools/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

# Everything: the program, its tests, benchmarks and tools.
build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the program's own targets (the program, the control library, the
# guard and the files they read).
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target program
	$(BUILD)/bin/MK586ENL

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The screen walk and the card, store and control suites under
# AddressSanitizer and UBSan, in a build folder of their own holding only
# what they need. Any report ends the run as a failure. The USB suite starts
# itself again with umockdev's preload library ahead of the sanitizer's
# runtime, which the link-order check would otherwise refuse.
ASAN_BUILD ?= build-asan
ASAN_SUITES = screen_walk_tests card_tests card_ui_tests store_tests store_ui_tests \
              pld_core_tests pld_sweep_tests pld_usb_tests surface_tests
ASAN_ENV = ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:halt_on_error=1:verify_asan_link_order=0 \
           UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: asan-configure test-asan
# No optimisation and line tables only: the reports need no more, and the
# checking build compiles in half the time of -O2 -g.
asan-configure: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DMK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Sanitize \
	  -DCMAKE_CXX_FLAGS_SANITIZE="-O0 -g1" -DCMAKE_C_FLAGS_SANITIZE="-O0 -g1"

walk-asan: asan-configure
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target screen_walk_tests
	cd $(ASAN_BUILD) && $(ASAN_ENV) ctest -R '^screen_walk_tests$$' --output-on-failure

test-asan: asan-configure
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target $(ASAN_SUITES)
	cd $(ASAN_BUILD) && $(ASAN_ENV) ctest -R '^($(subst $(eval) ,|,$(strip $(ASAN_SUITES))))$$' \
	  --output-on-failure -j $(JOBS)
