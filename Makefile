# The two commands of the README are `make run` and `make test`; the others
# are for developers. Every target installs what is missing first.

JOBS       ?= $(shell nproc)
BUILD      ?= build
TEST_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
BENCH_SECONDS ?=
PREFIX     ?= /usr/local

.PHONY: all deps build run test bench fuzz screenshots install package clean

all: build

deps:
	@tools/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

# Starts corvane in run/, the working folder that holds its data (ignored by
# git). The stand-in bugle sounds are copied in when missing, never over a
# file that is already there. Without a display it runs on a private Xvfb.
run: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS) --target corvane
	@tools/seed-run-dir.sh run
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  cd run && ../$(BUILD)/bin/corvane; \
	else \
	  echo "No display found: starting corvane on a private Xvfb (screenshots: make screenshots)."; \
	  cd run && ../tools/test-env.sh --wm ../$(BUILD)/bin/corvane; \
	fi

# Sanitizer build (ASan + UBSan), private sound server and X server, ctest.
test: deps
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j$(JOBS)
	tools/test-env.sh --wm ctest --test-dir $(TEST_BUILD) --output-on-failure -j$(JOBS)

bench: build
	tools/test-env.sh $(MAKE) --no-print-directory bench-inner

bench-inner:
	$(BUILD)/bin/bench_clock --dutylog $(if $(BENCH_SECONDS),--seconds $(BENCH_SECONDS))
	$(BUILD)/bin/bench_dutylog $(if $(BENCH_SECONDS),--seconds $(BENCH_SECONDS))
	$(BUILD)/bin/bench_player
	$(BUILD)/bin/bench_onset
	$(BUILD)/bin/bench_recorder $(if $(BENCH_SECONDS),--seconds $(BENCH_SECONDS),--seconds 20)
	$(BUILD)/bin/bench_password $(if $(BENCH_SECONDS),--seconds $(BENCH_SECONDS))
	$(BUILD)/bin/bench_save
	$(BUILD)/bin/bench_mediafiles

fuzz:
	@tools/install-deps.sh --fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_FUZZ=ON -DCORVANE_SANITIZE=ON
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzz_fieldfile
	mkdir -p fuzz-corpus
	cp -n common/tests/data/*.rtf common/tests/data/*.time fuzz-corpus/ 2>/dev/null || true
	$(FUZZ_BUILD)/bin/fuzz_fieldfile -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 fuzz-corpus

screenshots: build
	tools/test-env.sh --wm tools/screenshots.sh $(BUILD)/bin docs/screenshots

install: build
	cmake --install $(BUILD)

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(FUZZ_BUILD)
