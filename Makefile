# Entry points. `make demo` and `make test` work on a fresh Debian 12 machine as root.
JOBS      ?= $(shell nproc)
BUILD     ?= build
BUILD_TYPE ?= Release
CMAKE_ARGS ?=
# Compiler-cache entries keyed on paths relative to the checkout, so that clones share them.
export CCACHE_BASEDIR ?= $(CURDIR)

.PHONY: all deps configure build install test test-asan test-tsan demo bench fuzz resources screenshots clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/CMakeCache.txt:
	@bash scripts/install-deps.sh
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)

configure: $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Copies the plug-in where Linux hosts look for it: the VST3 bundle to ~/.vst3, the LV2 bundle to
# ~/.lv2 and the Standalone program to ~/.local/bin. PREFIX=/usr/local installs system-wide
# (lib/vst3, lib/lv2, bin below it).
PREFIX    ?=
ARTEFACTS  = $(BUILD)/QUMA2_artefacts/$(BUILD_TYPE)
VST3_DIR   = $(if $(PREFIX),$(PREFIX)/lib/vst3,$(HOME)/.vst3)
LV2_DIR    = $(if $(PREFIX),$(PREFIX)/lib/lv2,$(HOME)/.lv2)
BIN_DIR    = $(if $(PREFIX),$(PREFIX)/bin,$(HOME)/.local/bin)

install: build
	mkdir -p "$(VST3_DIR)" "$(LV2_DIR)" "$(BIN_DIR)"
	rm -rf "$(VST3_DIR)/QUMA-2.vst3" "$(LV2_DIR)/QUMA-2.lv2"
	cp -R "$(ARTEFACTS)/VST3/QUMA-2.vst3" "$(VST3_DIR)/"
	cp -R "$(ARTEFACTS)/LV2/QUMA-2.lv2" "$(LV2_DIR)/"
	install -m 755 "$(ARTEFACTS)/Standalone/QUMA-2" "$(BIN_DIR)/QUMA-2"
	@echo "installed: $(VST3_DIR)/QUMA-2.vst3, $(LV2_DIR)/QUMA-2.lv2, $(BIN_DIR)/QUMA-2"

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The test suite once more under sanitizers, each in a build folder of its own. Any report fails
# the run.
test-asan: export ASAN_OPTIONS := detect_leaks=1:abort_on_error=1:strict_init_order=1
test-asan: export UBSAN_OPTIONS := halt_on_error=1:print_stacktrace=1
test-asan: export LSAN_OPTIONS := suppressions=$(CURDIR)/tests/sanitizers/lsan.supp
test-asan:
	$(MAKE) test BUILD=build-asan BUILD_TYPE=RelWithDebInfo CMAKE_ARGS="-DQUMA_SANITIZE=address"

test-tsan: export TSAN_OPTIONS := halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/sanitizers/tsan.supp
test-tsan:
	$(MAKE) test BUILD=build-tsan BUILD_TYPE=RelWithDebInfo CMAKE_ARGS="-DQUMA_SANITIZE=thread"

demo: build
	cd $(BUILD) && ./bin/quma-host demo

bench: build
	@for b in $(BUILD)/bin/*_bench; do echo "== $$b"; $$b; done

FUZZERS = fuzz_state fuzz_preset fuzz_preferences fuzz_editor_state fuzz_save_through_link fuzz_preset_path fuzz_state_round_trip

fuzz:
	@bash scripts/install-deps.sh
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUMA_BUILD_FUZZERS=ON -DQUMA_SANITIZE=address \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-fuzz -j $(JOBS) --target $(FUZZERS)
	@for name in $(FUZZERS); do echo "== $$name"; \
	    mkdir -p fuzz/corpus/$$name; \
	    build-fuzz/bin/$$name -max_total_time=$${FUZZ_SECONDS:-60} -timeout=5 -rss_limit_mb=4096 \
	        fuzz/corpus/$$name fuzz/seeds/$$name || exit 1; done

resources:
	@bash resources/generate.sh

screenshots: build
	bash scripts/with-display.sh $(BUILD)/bin/quma-screenshots $(BUILD)/screenshots

clean:
	rm -rf build build-asan build-tsan build-fuzz
