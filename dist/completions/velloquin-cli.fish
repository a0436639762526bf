# SPDX-License-Identifier: GPL-3.0-or-later
# fish completion for velloquin-cli.

set -l commands encrypt-file decrypt-file encrypt-text decrypt-text hide extract settings
complete -c velloquin-cli -f
complete -c velloquin-cli -n "not __fish_seen_subcommand_from $commands" -a encrypt-file -d 'Encrypt a file into another'
complete -c velloquin-cli -n "not __fish_seen_subcommand_from $commands" -a decrypt-file -d 'Decrypt a file written by encrypt-file'
complete -c velloquin-cli -n "not __fish_seen_subcommand_from $commands" -a encrypt-text -d 'Encrypt a text line by line'
complete -c velloquin-cli -n "not __fish_seen_subcommand_from $commands" -a decrypt-text -d 'Decrypt a text written by encrypt-text'
complete -c velloquin-cli -n "not __fish_seen_subcommand_from $commands" -a hide -d 'Hide a file in a copy of a carrier file'
complete -c velloquin-cli -n "not __fish_seen_subcommand_from $commands" -a extract -d 'Extract a message hidden in a carrier file'
complete -c velloquin-cli -n "not __fish_seen_subcommand_from $commands" -a settings -d 'Get, set or list the stored settings'
complete -c velloquin-cli -l version -d 'Print the version'
complete -c velloquin-cli -s h -l help -d 'Show the help'

set -l files encrypt-file decrypt-file encrypt-text decrypt-text hide extract
complete -c velloquin-cli -n "__fish_seen_subcommand_from $files" -F
complete -c velloquin-cli -n "__fish_seen_subcommand_from $files" -l password-file -r -F -d 'Read the password from a file'
complete -c velloquin-cli -n "__fish_seen_subcommand_from $files" -l key-file -r -F -d 'Read the cipher key from a file'
complete -c velloquin-cli -n "__fish_seen_subcommand_from encrypt-file decrypt-file hide extract" -s q -l quiet -d 'No progress line'
complete -c velloquin-cli -n "__fish_seen_subcommand_from encrypt-file decrypt-file hide extract" -l progress -d 'The progress line also when not on a terminal'
complete -c velloquin-cli -n "__fish_seen_subcommand_from encrypt-file encrypt-text hide" -l protected -d 'Write the protected format: its own password alone locks it'
complete -c velloquin-cli -n "__fish_seen_subcommand_from decrypt-file decrypt-text extract" -l protected -d 'Read the protected format only; refuse anything else'
complete -c velloquin-cli -n "__fish_seen_subcommand_from decrypt-file" -l compatible -d 'Read the compatible format even if it looks protected'
complete -c velloquin-cli -n "__fish_seen_subcommand_from decrypt-file decrypt-text" -l accept-cost -x -d 'Read a protected input that asks for up to MIB,PASSES to derive its key'
complete -c velloquin-cli -n "__fish_seen_subcommand_from hide extract" -l special-file -r -F -d 'Read the special password from a file'
complete -c velloquin-cli -n "__fish_seen_subcommand_from extract" -l decrypt-password-file -r -F -d 'Decrypt with the password in this file'
complete -c velloquin-cli -n "__fish_seen_subcommand_from settings; and not __fish_seen_subcommand_from get set list" -a 'get set list'
complete -c velloquin-cli -n "__fish_seen_subcommand_from get set" -a 'ep dp pp ck cboFontFace cboFontColor seFontSz wd ht EncryptionFormat'
